#include "agent/agent.h"

#include <cstring>

#include "platform/env.h"
#include "platform/net.h"

namespace agent {

namespace {

// The conversions every C library's strftime knows (those of C89). Any
// other "%x" in a marker message, or a "%" at its end, is made literal:
// strftime leaves such a format undefined, and a "50%" in an operator's
// text must not empty the marker or stop the agent.
constexpr const char* kTimeConversions = "aAbBcdHIjmMpSUwWxXyYZ%";

std::string withLiteralUnknownConversions(const std::string& format) {
  std::string out;
  out.reserve(format.size() + 8);
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    const char next = i + 1 < format.size() ? format[i + 1] : '\0';
    if (next != '\0' && std::strchr(kTimeConversions, next) != nullptr) {
      out += '%';
      out += next;
      ++i;
    } else {
      out += "%%";
    }
  }
  return out;
}

}  // namespace

AgentFiles agentFiles(const std::string& baseName) {
  AgentFiles f;
  f.baseName = baseName;
  f.configFile = baseName + ".cnf";
  f.programLog = baseName + ".log";
  f.descriptionFile = baseName + ".dat";
  f.keyFile = baseName + ".key";
  f.positionFile = baseName + ".pos";
  f.handoverWorkingCopy = f.configFile + "_tmp";
  f.handoverLock = f.configFile + "_lck";
  f.handedOverFile = f.configFile + "_new";
  return f;
}

Agent::Agent(AgentFiles files, platform::Clock& clock, common::Console& console)
    : files_(std::move(files)),
      clock_(clock),
      console_(console),
      output_(config_.settings, clock, console, files_.programLog) {}

void Agent::setCipher(std::unique_ptr<DatagramCipher> cipher) {
  cipher_ = std::move(cipher);
  output_.setCipher(cipher_.get());
}

ConfigReadResult Agent::readConfiguration() {
  ConfigReadResult result = agent::readConfiguration(files_.configFile, &config_, output_, console_);
  if (result == ConfigReadResult::CannotOpen) {
    exitRequested_ = true;
    exitCode_ = 1;
  }
  // An invalid value stops the reading; the agent runs on with what was read.
  return result;
}

bool Agent::startUp() {
  if (readConfiguration() == ConfigReadResult::CannotOpen) return false;
  // Without a socket the agent runs on and its datagrams are lost; the error
  // report has said so.
  output_.openSocket();
  // The check run only reads and opens: it neither goes on from nor writes
  // positions.
  if (config_.settings.keepPosition && !config_.settings.checkMode) loadPositions();
  for (auto& source : sources_) source->open();
  return true;
}

void Agent::loadPositions() {
  KeptPositions kept;
  const PositionFileState state = readPositionFile(files_.positionFile, platform::hostName(), &kept);
  if (state == PositionFileState::Damaged) {
    output_.sendOwn(OwnFacility::Internal, OwnSeverity::Notice,
                    "Position file " + files_.positionFile + " is damaged and was ignored; every source starts "
                    "as without kept positions.");
  } else if (state == PositionFileState::Foreign) {
    output_.sendOwn(OwnFacility::Internal, OwnSeverity::Notice,
                    "Position file " + files_.positionFile + " was written on another machine and was ignored; "
                    "every source starts as without kept positions.");
  }
  if (state != PositionFileState::Read) kept = KeptPositions();
  // What the file holds is what the next write is compared with; a damaged
  // or foreign file is replaced at the first pass.
  written_ = kept;
  positionFileCurrent_ = state == PositionFileState::Read;
  for (auto& source : sources_) source->resumeFrom(kept);
}

void Agent::savePositions() {
  if (!config_.settings.keepPosition || config_.settings.checkMode) return;
  KeptPositions now;
  for (const auto& source : sources_) source->addPositions(&now);
  if (positionFileCurrent_ && now == written_) return;
  if (!writePositionFile(files_.positionFile, now, platform::hostName())) {
    // The old file stays whole; the next pass tries again.
    if (!writeFailureReported_) output_.programLog("Cannot write position file " + files_.positionFile + ".");
    writeFailureReported_ = true;
    return;
  }
  writeFailureReported_ = false;
  written_ = now;
  positionFileCurrent_ = true;
}

void Agent::sourcesAndHandover() {
  for (auto& source : sources_) source->pass();
  savePositions();
  if (handover_ && handover_->installHandedOverConfiguration()) {
    reloadConfiguration();
    if (!exitRequested_) handover_->configurationReloaded();
    savePositions();
  }
}

int Agent::pauseMs() const {
  if (config_.settings.messageRate > 0) {
    for (const auto& source : sources_) {
      if (source->backlog()) return 0;
    }
  }
  return kPassPauseMs;
}

void Agent::pauseRemoteAndMarker() {
  const int pause = pauseMs();
  if (pause > 0) clock_.sleepMs(pause);
  if (remote_) remote_->serveOnce();
  markerCheck();
}

void Agent::pass(PassOrder order) {
  if (order == PassOrder::Service) {
    sourcesAndHandover();
    if (!exitRequested_) pauseRemoteAndMarker();
  } else {
    pauseRemoteAndMarker();
    if (!exitRequested_) sourcesAndHandover();
  }
}

void Agent::markerCheck() {
  const AgentSettings& s = config_.settings;
  if (s.markerMinutes <= 0 || s.markerMessage.empty()) return;
  const std::int64_t now = clock_.now();
  if (!markerStarted_) {
    // The base time is taken once per process; a reload does not reset it.
    markerStarted_ = true;
    markerBaseTime_ = now;
  }
  const std::int64_t period = static_cast<std::int64_t>(s.markerMinutes) * 60;
  // A pass takes a little more than a second, so a check may miss the exact
  // second; that marker is then not sent.
  if ((now - markerBaseTime_) % period != 0) return;
  // Passes without a pause come more than once a second: one marker in its
  // second.
  if (s.messageRate > 0 && markerSent_ && markerSentTime_ == now) return;
  markerSent_ = true;
  markerSentTime_ = now;
  std::string text = platform::expandEnvironment(s.markerMessage, kMarkerTextMax);
  text = platform::formatTime(withLiteralUnknownConversions(text), clock_.localTime(now), kMarkerTextMax);
  output_.sendOwn(OwnFacility::Clock, OwnSeverity::Debug, text);
}

void Agent::reloadConfiguration() {
  config_.directives.clear();
  if (readConfiguration() == ConfigReadResult::CannotOpen) return;  // the process ends
  for (auto& source : sources_) source->reload();
}

void Agent::closeSources() {
  savePositions();
  for (auto& source : sources_) source->close();
}

}  // namespace agent
