// vm-frame-test-service: a minimal service program on the platform frame
// and the shared service commands, so the frame can be tried under a real
// Service Control Manager without the agent.
//
//   vm-frame-test-service -install | -remove | -start | -stop | -permit | -mode VALUE
//   vm-frame-test-service          run as the service "Vormetta Frame Test"
//
// As a service it writes "running", "stop ordered" and "stopped" to
// vm-frame-test-service.log beside the program, and holds the stop-pending
// state for 1.5 seconds so that a stopping command sees it.
#include <atomic>
#include <cstdio>
#include <string>

#include "common/service_commands.h"
#include "common/service_status.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/stdio_file.h"

namespace {

const common::ServiceIdentity& frameTestIdentity() {
  static const common::ServiceIdentity identity{"Vormetta Frame Test", "Vormetta Frame Test Service",
                                                "vm-frame-test-service", {}, "", ""};
  return identity;
}

std::string logPath() {
  std::string self = platform::programPath();
  std::string::size_type cut = self.find_last_of("/\\");
  return (cut == std::string::npos ? std::string() : self.substr(0, cut + 1)) + "vm-frame-test-service.log";
}

void logLine(const std::string& line) {
  if (platform::StdioFile f{logPath(), "a"}) std::fprintf(f.get(), "%s\n", line.c_str());
}

std::atomic<bool> g_stopOrdered{false};

void serviceMain() {
  platform::ServiceFrame& frame = platform::systemServiceFrame();
  static common::ServiceStatusReporter reporter(frame);
  frame.registerControlHandler(frameTestIdentity().serviceName, [](unsigned long control) {
    if (control != platform::kServiceControlStop) return;
    logLine("stop ordered");
    reporter.report(platform::ServiceState::StopPending);
    g_stopOrdered = true;
  });
  reporter.report(platform::ServiceState::StartPending, 0, 3000);
  reporter.report(platform::ServiceState::Running);
  logLine("running");
  while (!g_stopOrdered) platform::systemClock().sleepMs(50);
  platform::systemClock().sleepMs(1500);
  logLine("stopped");
  reporter.report(platform::ServiceState::Stopped);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    platform::ServiceFrame& frame = platform::systemServiceFrame();
    if (!frame.runDispatcher(frameTestIdentity().serviceName, serviceMain)) {
      std::printf("dispatcher failed (%lu)\n", frame.lastError());
    }
    return 0;
  }
  std::string word = argv[1];
  common::ServiceCommands commands(frameTestIdentity());
  if (word == "-install") commands.run(common::ServiceCommand::Install);
  if (word == "-remove") commands.run(common::ServiceCommand::Remove);
  if (word == "-start") commands.run(common::ServiceCommand::Start);
  if (word == "-stop") commands.run(common::ServiceCommand::Stop);
  if (word == "-permit") commands.run(common::ServiceCommand::Permit);
  if (word == "-mode" && argc == 3) commands.run(common::ServiceCommand::Mode, argv[2]);
  return 0;
}
