// The QX-tsend process frame: start-up (working directory, program log),
// the command line, foreground and service mode with their main loop,
// configuration loading and the fatal-error path.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/service_run.h"
#include "platform/clock.h"
#include "platform/service.h"
#include "tsend/exit_notice.h"
#include "tsend/program_files.h"
#include "tsend/program_log.h"
#include "tsend/relay_engine.h"
#include "tsend/relay_io.h"
#include "tsend/settings.h"

namespace tsend {

// What the frame uses of the system; tests replace any of it.
struct TunnelSenderSystem {
  platform::Clock* clock = &platform::systemClock();
  RelayIo* io = nullptr;  // nullptr: the real network
  platform::ServiceManager* manager = &platform::systemServiceManager();
  platform::ServiceFrame* frame = &platform::systemServiceFrame();
  ProgramRunner runner = runAndWait;
  common::Console* console = &common::standardOutput();
};

class TunnelSender : private common::ServiceBody {
 public:
  // exitNoticeSender is msgpost's name relative to the program directory
  // ("./msgpost.exe" on Windows).
  TunnelSender(std::vector<std::string> args, std::string exitNoticeSender,
               TunnelSenderSystem system = TunnelSenderSystem());

  // The whole program: start-up, then what the command line asks for.
  // Returns the exit status; foreground mode does not return.
  int run();

  // Log line, "ERROR: %s\n", exit notice, status 1.
  [[noreturn]] void fatalError(const std::string& text);

 private:
  void startUp();
  void print(const std::string& text);
  void printBanner();
  int usage();

  // The service body: configuration and engine, listeners, one step, the
  // shutdown line; every frame failure is a fatal error.
  bool startService(int* exitCode) override;
  void beginMainLoop() override;
  bool pass(int* exitCode) override;
  void shutdown() override;
  void endMainLoop() override;
  void programLog(const std::string& line) override;
  [[noreturn]] void frameError(const std::string& text) override;

  void loadConfiguration();
  // The relay engine on the settings, with its key stream built.
  void createEngine();
  [[noreturn]] void foreground();

  std::vector<std::string> args_;
  std::string exitNoticeSender_;
  TunnelSenderSystem system_;
  SystemRelayIo systemIo_;
  RelayIo& io_;
  ProgramFiles files_;
  ProgramLog log_;
  TsendSettings settings_;
  // 3 until the configuration has been read; the destination is empty until then.
  int errorSeverity_ = 3;
  std::unique_ptr<RelayEngine> engine_;
  std::atomic<bool> outputClosed_{false};
};

}  // namespace tsend
