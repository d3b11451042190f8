#include "tsend/tunnel_sender.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/scramble.h"
#include "platform/files.h"
#include "platform/net.h"
#include "tsend/command_line.h"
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

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

TunnelSender::TunnelSender(std::vector<std::string> args, platform::Clock& clock, RelayIo& io,
                           std::string exitNoticeSender, ProgramRunner runner)
    : args_(std::move(args)),
      clock_(clock),
      io_(io),
      exitNoticeSender_(std::move(exitNoticeSender)),
      runner_(std::move(runner)),
      files_(programFiles(args_.empty() ? std::string() : args_[0])),
      log_(files_.logFile, clock) {
  settings_.destinationAddress.clear();
}

int TunnelSender::run() {
  startUp();
  switch (parseCommandLine(args_)) {
    case Command::Foreground:
      foreground();
    case Command::Usage:
    default:
      return usage();
  }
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

void TunnelSender::printBanner() {
  print(std::string(kTitleLine) + kNoticeLines + "Build Date: " + kBuildDate + "\n\n");
}

int TunnelSender::usage() {
  printBanner();
  print(usageLines(args_.empty() ? std::string() : args_[0]));
  return 0;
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

void TunnelSender::openEngine() {
  engine_ = std::make_unique<RelayEngine>(
      settings_, io_, clock_, [this](const std::string& text) { log_.line(text); },
      [this](const std::string& text) { fatalError(text); },
      [](const std::string& text) { return common::descrambleText(text); });
  engine_->buildKeyStream();
  engine_->openListeners();
}

void TunnelSender::foreground() {
  log_.line("Service started, foreground mode.");
  printBanner();
  print("Ctrl+C to end program....\n");
  loadConfiguration();
  openEngine();
  for (;;) engine_->step();
}

void TunnelSender::fatalError(const std::string& text) {
  log_.fatalLine(text);
  print("ERROR: " + text + "\n");
  if (errorSeverity_ >= 0 && platform::fileExists(exitNoticeSender_)) {
    runner_(exitNoticeArguments(exitNoticeSender_, settings_.destinationAddress, files_.baseName, text,
                                errorSeverity_));
  }
  std::exit(1);
}

}  // namespace tsend
