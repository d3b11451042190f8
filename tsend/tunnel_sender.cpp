#include "tsend/tunnel_sender.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/scramble.h"
#include "common/service_commands.h"
#include "common/service_identity.h"
#include "platform/files.h"
#include "platform/net.h"
#include "tsend/config_list.h"

#ifndef VM_BUILD_DATE
#define VM_BUILD_DATE "unknown"
#endif

namespace tsend {

namespace {

constexpr char kBuildDate[] = VM_BUILD_DATE;
constexpr char kTitleLine[] = "\nQX-tsend, Vormetta Tunnel Sender Service.\n";
constexpr char kNoticeLines[] =
    "Part of the Vormetta log-management product.\n"
    "Relays syslog messages and SNMP traps to a Vormetta server over TCP.\n";
// How long the process waits, after the dispatcher has returned, for the
// service's thread to finish its last step.
constexpr int kServiceEndWaitMs = 10000;

}  // namespace

TunnelSender::TunnelSender(std::vector<std::string> args, std::string exitNoticeSender, TunnelSenderSystem system)
    : args_(std::move(args)),
      exitNoticeSender_(std::move(exitNoticeSender)),
      system_(std::move(system)),
      io_(system_.io != nullptr ? *system_.io : systemIo_),
      files_(programFiles(args_.empty() ? std::string() : args_[0])),
      log_(files_.logFile, *system_.clock) {}

int TunnelSender::run() {
  startUp();
  const Command command = parseCommandLine(args_);
  switch (command) {
    case Command::Service:
      return dispatchService();
    case Command::Foreground:
      foreground();
    case Command::Install:
    case Command::Remove:
    case Command::Mode:
    case Command::Start:
    case Command::Stop:
    case Command::Permit:
      return serviceCommand(command);
    case Command::Usage:
      break;
  }
  return usage();
}

void TunnelSender::startUp() {
  platform::netStartup();
  // A directory that cannot be entered is passed over: the names below are
  // then relative to wherever the program was started.
  if (!files_.directory.empty()) platform::setCurrentDirectory(files_.directory);
  log_.remove();
  log_.line(std::string("QX-Tsend - Build Date: ") + kBuildDate);
  log_.line("System startup.");
}

void TunnelSender::print(const std::string& text) {
  if (outputClosed_) return;
  if (system_.print) {
    system_.print(text);
    return;
  }
  common::printToStandardOutput(text);
}

void TunnelSender::printBanner() {
  print(std::string(kTitleLine) + kNoticeLines + "Build Date: " + kBuildDate + "\n\n");
}

int TunnelSender::usage() {
  printBanner();
  print(usageLines(args_.empty() ? std::string() : args_[0]));
  return 0;
}

int TunnelSender::serviceCommand(Command command) {
  common::ServiceCommands commands(
      common::tunnelSenderServiceIdentity(), [this](const std::string& line) { log_.line(line); }, *system_.manager,
      *system_.clock, [this](const std::string& text) { print(text); });
  switch (command) {
    case Command::Install:
      commands.run(common::ServiceCommand::kInstall);
      break;
    case Command::Remove:
      commands.run(common::ServiceCommand::kRemove);
      break;
    case Command::Mode:
      commands.run(common::ServiceCommand::kMode, args_[2]);
      break;
    case Command::Start:
      commands.run(common::ServiceCommand::kStart);
      break;
    case Command::Stop:
      commands.run(common::ServiceCommand::kStop);
      break;
    default:
      commands.run(common::ServiceCommand::kPermit);
      break;
  }
  return 0;
}

int TunnelSender::dispatchService() {
  print("\nThe Vormetta Tunnel Sender Service is running.\n");
  print("Type \"QX-tsend.exe ?\" for help on program arguments...\n");
  print("CTRL+C to end execution.\n\n");
  const std::string& name = common::tunnelSenderServiceIdentity().serviceName;
  if (!system_.frame->runDispatcher(name, [this] { serviceMain(); })) fatalError("dispatch_service failed.");
  std::unique_lock<std::mutex> lock(endMutex_);
  endSignal_.wait_for(lock, std::chrono::milliseconds(kServiceEndWaitMs), [this] { return serviceEnded_; });
  return 0;
}

void TunnelSender::serviceMain() {
  system_.frame->closeStandardStreams();
  outputClosed_ = true;
  log_.line("Service started.");
  loadConfiguration();
  createEngine();

  // A handler that cannot be registered leaves no status handle: the
  // first report below then fails and ends the process.
  reporter_ = std::make_unique<common::ServiceStatusReporter>(*system_.frame);
  system_.frame->registerControlHandler(common::tunnelSenderServiceIdentity().serviceName,
                                        [this](unsigned long control) { controlHandler(control); });
  report(platform::ServiceState::kStartPending, 3000);
  report(platform::ServiceState::kRunning);

  log_.line("Beginning main loop.");
  engine_->openListeners();
  // A stop ordered during a step ends the loop after that step.
  while (!stop_) engine_->step();
  log_.line("Normal program exit.");
  std::lock_guard<std::mutex> lock(endMutex_);
  serviceEnded_ = true;
  endSignal_.notify_all();
}

void TunnelSender::controlHandler(unsigned long control) {
  if (control != platform::kServiceControlStop) return;
  log_.line("Service controlled stop ordered...");
  report(platform::ServiceState::kStopPending);
  log_.line("System shutdown ordered.");
  system_.clock->sleepMs(1000);
  report(platform::ServiceState::kStopped);
  stop_ = true;
}

void TunnelSender::report(platform::ServiceState state, unsigned long waitHint) {
  if (!system_.frame->hasStatusHandle() || !reporter_->report(state, 0, waitHint)) {
    fatalError("SetServiceStatus failed.");
  }
}

void TunnelSender::loadConfiguration() {
  ConfigList list;
  switch (readConfigFile(files_.configFile, &list)) {
    case ConfigFileResult::Missing:
      fatalError("Cannot locate program configuration file");
    case ConfigFileResult::Unreadable:
      // Goes on with an empty list: the first port check then fails.
      print(files_.configFile + " - Permission denied.");
      break;
    case ConfigFileResult::Read:
      break;
  }
  const std::string failure = readSettings(list, &settings_);
  errorSeverity_ = settings_.errorSeverity;
  if (!failure.empty()) fatalError(failure);
}

void TunnelSender::createEngine() {
  engine_ = std::make_unique<RelayEngine>(
      settings_, io_, *system_.clock, [this](const std::string& text) { log_.line(text); },
      [this](const std::string& text) { fatalError(text); },
      [](const std::string& text) { return common::descrambleText(text); });
  engine_->buildKeyStream();
}

void TunnelSender::foreground() {
  log_.line("Service started, foreground mode.");
  printBanner();
  print("Ctrl+C to end program....\n");
  loadConfiguration();
  createEngine();
  engine_->openListeners();
  for (;;) engine_->step();
}

void TunnelSender::fatalError(const std::string& text) {
  log_.fatalLine(text);
  print("ERROR: " + text + "\n");
  if (errorSeverity_ >= 0 && platform::fileExists(exitNoticeSender_)) {
    system_.runner(exitNoticeArguments(exitNoticeSender_, settings_.destinationAddress, files_.baseName, text,
                                       errorSeverity_));
  }
  std::exit(1);
}

}  // namespace tsend
