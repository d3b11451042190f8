// The QX-tsend process frame: start-up (working directory, program log),
// the command line, foreground and service mode with their main loop,
// configuration loading and the fatal-error path.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tsend/exit_notice.h"
#include "tsend/program_files.h"
#include "tsend/program_log.h"
#include "tsend/relay_engine.h"
#include "tsend/relay_io.h"
#include "tsend/settings.h"

namespace tsend {

class TunnelSender {
 public:
  // exitNoticeSender is msgpost's name relative to the program directory
  // ("./msgpost.exe" on Windows).
  TunnelSender(std::vector<std::string> args, platform::Clock& clock, RelayIo& io, std::string exitNoticeSender,
               ProgramRunner runner = runAndWait);

  // The whole program: start-up, then what the command line asks for.
  // Returns the exit status; foreground mode does not return.
  int run();

  void logLine(const std::string& text) { log_.line(text); }
  // Log line, "ERROR: %s\n", exit notice, status 1.
  [[noreturn]] void fatalError(const std::string& text);

 private:
  void startUp();
  void printBanner();
  int usage();
  void loadConfiguration();
  void openEngine();
  [[noreturn]] void foreground();

  std::vector<std::string> args_;
  platform::Clock& clock_;
  RelayIo& io_;
  std::string exitNoticeSender_;
  ProgramRunner runner_;
  ProgramFiles files_;
  ProgramLog log_;
  TsendSettings settings_;
  // 3 until the configuration has been read; the destination is empty until then.
  int errorSeverity_ = 3;
  std::unique_ptr<RelayEngine> engine_;
  std::atomic<bool> stop_{false};
};

}  // namespace tsend
