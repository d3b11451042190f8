#include "agent/output/output_channel.h"

#include <algorithm>

#include "common/names.h"
#include "common/program_log_line.h"
#include "common/text.h"
#include "platform/syserror.h"

namespace agent {

int priorityOf(const std::string& facility, const std::string& severity) {
  return common::facilityNumber(facility) * 8 + common::severityNumber(severity);
}

namespace {

// The first kDuplicateCompareChars characters of a and b, compared in place
// without regard to case.
bool samePrefixNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), kDuplicateCompareChars);
  if (std::min(b.size(), kDuplicateCompareChars) != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (common::foldCase(a[i]) != common::foldCase(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string datagramText(int priority, const std::string& prefix, const std::string& text) {
  std::string out;
  // Room for the priority, the prefix, the text and the zero byte added at sending.
  out.reserve(std::min(kDatagramTextMax, 6 + prefix.size() + text.size()) + 1);
  out += '<';
  out += std::to_string(priority);
  out += '>';
  if (!prefix.empty()) {
    out += prefix;
    out += ' ';
  }
  out += text;
  if (out.size() > kDatagramTextMax) out.resize(kDatagramTextMax);
  return out;
}

OutputChannel::OutputChannel(const AgentSettings& settings, platform::Clock& clock, common::Console& console,
                             std::string programLogPath)
    : settings_(settings), clock_(clock), console_(console), programLogPath_(std::move(programLogPath)) {}

OutputChannel::~OutputChannel() {
  if (socket_ != platform::kInvalidSocket) platform::closeSocket(socket_);
}

int OutputChannel::openSocket() {
  socket_ = platform::udpOpen();
  if (socket_ == platform::kInvalidSocket) {
    errorReport("Cannot make UDP syslog socket.");
    return 1;
  }
  // The reader stores only dotted text it has checked; a value it did not
  // check (the default) is converted the same way.
  std::uint32_t address = 0;
  if (!platform::inetAddr(settings_.destinationAddress, &address)) address = 0xffffffffu;
  destination_.address = address;
  destination_.port = static_cast<std::uint16_t>(settings_.destinationPort);
  return 0;
}

bool OutputChannel::repeatsLast(int priority, const std::string& text, std::int64_t now) const {
  return !firstMessage_ && settings_.deduplicate > 0 && now - lastTime_ <= settings_.deduplicate &&
         priority == lastPriority_ && samePrefixNoCase(text, lastText_);
}

bool OutputChannel::isDuplicate(int priority, const std::string& text) {
  const std::int64_t now = clock_.now();
  if (firstMessage_) {
    firstMessage_ = false;
  } else {
    if (settings_.deduplicate <= 0) return false;  // nothing compared, nothing remembered
    if (repeatsLast(priority, text, now)) {
      lastTime_ = now;
      return true;
    }
  }
  lastTime_ = now;
  lastPriority_ = priority;
  // Only the compared part is kept.
  lastText_.assign(text, 0, kDuplicateCompareChars);
  return false;
}

void OutputChannel::send(const std::string& facility, const std::string& severity, const std::string& text) {
  // Waits (the message delay, or the rate limiter's) happen outside the
  // lock, so that the service's stop control is not held up by them.
  for (;;) {
    int waitMs;
    bool sent = false;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      if (settings_.messageRate <= 0) {
        if (!sendOnce(facility, severity, text)) return;  // a duplicate: no delay either
        waitMs = settings_.msgDelayMsecs;
        sent = true;
      } else {
        // With a message rate the wait comes before the datagram, and only
        // when the limiter has nothing left for it. A duplicate is dropped
        // when it is offered, without a wait.
        waitMs = limiter_.waitMs(settings_.messageRate, clock_.monotonicMs());
        if (waitMs > 0 && repeatsLast(priorityOf(facility, severity), text, clock_.now())) waitMs = 0;
        if (waitMs == 0) {
          if (sendOnce(facility, severity, text)) limiter_.take();
          return;
        }
      }
    }
    clock_.sleepMs(waitMs);
    if (sent) return;
  }
}

bool OutputChannel::sendOnce(const std::string& facility, const std::string& severity, const std::string& text) {
  const int priority = priorityOf(facility, severity);
  if (isDuplicate(priority, text)) return false;  // no log, no datagram, no echo, no delay

  std::string datagram = datagramText(priority, settings_.messagePrefix, text);
  if (settings_.logLocal) programLog(datagram);
  if (settings_.encryptData && cipher_) datagram = cipher_->scramble(datagram);
  // The terminating zero byte is part of the datagram.
  datagram.push_back('\0');
  if (!settings_.unicode && cipher_ && cipher_->keyLoaded()) {
    std::string payload = cipher_->encryptPayload(datagram);
    if (settings_.logLocal) programLog(payload);
    payload.push_back('\0');
    datagram.swap(payload);
  }
  // A datagram the network refuses is lost without a report: there is no
  // retry and no queue.
  if (socket_ != platform::kInvalidSocket) {
    platform::udpSendTo(socket_, destination_, datagram.data(), datagram.size());
  }
  if (echo_) console_.print(facility + " " + severity + " " + text + "\n");
  return true;
}

bool OutputChannel::appendProgramLog(const std::string& text) {
  return common::appendProgramLogLine(programLogPath_, clock_, text);
}

void OutputChannel::programLog(const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Counted even when the file cannot be opened: the limit is on entries
  // the program tried to write in this run.
  if (programLogEntries_ >= kProgramLogEntryLimit) return;
  ++programLogEntries_;
  appendProgramLog(text);
}

void OutputChannel::errorReport(const std::string& text) {
  // Taken before the lock, which must not change it.
  const unsigned long code = platform::lastSystemError();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  lastErrorCode_ = code;
  // Not counted against the program-log limit: errors are always written.
  if (appendProgramLog(text)) sendOwn(OwnFacility::Internal, OwnSeverity::Error, text);
  console_.print("ERROR: " + text + "\n");
}

}  // namespace agent
