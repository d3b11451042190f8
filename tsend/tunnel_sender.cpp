/*
 * Runs the tunnel sender from start-up to exit, either as a service or in the foreground. Both
 * ways load the configuration, create the engine, open its listeners and then call step() again
 * and again; the service does so through the ServiceBody callbacks, the foreground in its own
 * endless loop. Failures end in fatalError, which exits the process, so the code after a failing
 * call relies on not being reached.
 */
#include "tsend/tunnel_sender.h"

#include <cstdlib>
#include <utility>

#include "common/build_date.h"
#include "common/scramble.h"
#include "common/service_commands.h"
#include "common/service_identity.h"
#include "platform/files.h"
#include "platform/net.h"
#include "tsend/config_list.h"


namespace tsend {

namespace {

constexpr char kTitleLine[] = "\nQX-tsend, Vormetta Tunnel Sender Service.\n";
constexpr char kNoticeLines[] =
    "Part of the Vormetta log-management product.\n"
    "Relays syslog messages and SNMP traps to a Vormetta server over TCP.\n";

}  // namespace

// The initialisers use members set before them: io_ needs system_ and systemIo_, files_ needs
// args_, and log_ needs files_. Members are initialised in the order of their declaration in the
// class, so that order must be kept.
TunnelSender::TunnelSender(std::vector<std::string> args, std::string exitNoticeSender, TunnelSenderSystem system)
    : args_(std::move(args)),
      exitNoticeSender_(std::move(exitNoticeSender)),
      system_(std::move(system)),
      io_(system_.io != nullptr ? *system_.io : systemIo_),
      files_(programFiles(args_.empty() ? std::string() : args_[0])),
      log_(files_.logFile, *system_.clock) {}

int TunnelSender::run() {
  startUp();
  const common::ServiceCommandLine line = common::parseServiceCommandLine(args_);
  switch (line.run) {
    case common::ServiceCommandLine::Run::Service: {
      common::ServiceRun service(common::tunnelSenderServiceIdentity(), *this, *system_.clock, *system_.console,
                                 *system_.frame);
      return service.run();
    }
    case common::ServiceCommandLine::Run::Foreground:
      // Does not return, so control cannot run on into the next case.
      foreground();
    case common::ServiceCommandLine::Run::Command: {
      common::ServiceCommands commands(
          common::tunnelSenderServiceIdentity(), [this](const std::string& text) { log_.line(text); },
          *system_.manager, *system_.clock, *system_.console);
      commands.run(line.command, line.modeValue);
      return 0;
    }
    case common::ServiceCommandLine::Run::Check:  // the tunnel sender has no configuration check
    case common::ServiceCommandLine::Run::Usage:
      break;
  }
  return usage();
}

// Must come before anything that opens a file by relative name, and before fatalError looks for
// the exit notice program, whose name is relative to the program directory.
void TunnelSender::startUp() {
  platform::netStartup();
  // A directory that cannot be entered is passed over: the names below are
  // then relative to wherever the program was started.
  if (!files_.directory.empty()) platform::setCurrentDirectory(files_.directory);
  log_.remove();
  log_.line(std::string("QX-Tsend - Build Date: ") + common::kBuildDate);
  log_.line("System startup.");
}

void TunnelSender::print(const std::string& text) {
  if (!outputClosed_) system_.console->print(text);
}

void TunnelSender::printBanner() {
  print(std::string(kTitleLine) + kNoticeLines + "Build Date: " + common::kBuildDate + "\n\n");
}

int TunnelSender::usage() {
  printBanner();
  print(common::serviceUsageLines(args_.empty() ? std::string() : args_[0]));
  return 0;
}

bool TunnelSender::startService(int*) {
  // Set first, so that from here on print() is silent and a fatal error while loading shows up in
  // the log but not on the console.
  outputClosed_ = true;
  log_.line("Service started.");
  loadConfiguration();
  createEngine();
  return true;
}

void TunnelSender::beginMainLoop() {
  log_.line("Beginning main loop.");
  // The result is not needed: it is false only after a fatal error, and the fatal callback given
  // to the engine exits the process. The engine must already have been created by startService.
  engine_->openListeners();
}

bool TunnelSender::pass(int*) {
  engine_->step();
  return true;
}

void TunnelSender::shutdown() { log_.line("System shutdown ordered."); }

void TunnelSender::endMainLoop() { log_.line("Normal program exit."); }

void TunnelSender::programLog(const std::string& line) { log_.line(line); }

void TunnelSender::frameError(const std::string& text) { fatalError(text); }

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
  // Copied before the failure is raised, so a refused port is already reported with the configured
  // severity, and not at all when that is -1. If the file is missing, the initial 3 still applies.
  errorSeverity_ = settings_.errorSeverity;
  if (!failure.empty()) fatalError(failure);
}

void TunnelSender::createEngine() {
  // The engine holds its own copy of the settings, so they must be complete by now; later changes
  // to settings_ would not reach it. The callbacks capture this object, which owns the engine.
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
  // The log line comes first, so the reason is recorded even if the console is closed or the exit
  // notice program is absent.
  log_.fatalLine(text);
  print("ERROR: " + text + "\n");
  if (errorSeverity_ >= 0 && platform::fileExists(exitNoticeSender_)) {
    system_.runner(exitNoticeArguments(exitNoticeSender_, settings_.destinationAddress, files_.baseName, text,
                                       errorSeverity_));
  }
  std::exit(1);
}

}  // namespace tsend
