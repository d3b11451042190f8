#include "agent/output/output_channel.h"

#include <algorithm>

#include "common/names.h"
#include "common/program_log_line.h"
#include "agent/output/syslog_format.h"
#include "common/text.h"
#include "platform/process.h"
#include "platform/stream.h"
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

// What the sender thread tells about the receiver, said through the error
// report (lost) and a notice (back), both of which wait in the queue like
// every other message until the receiver takes them.
class OutputChannel::StreamEvents : public StreamLinkEvents {
 public:
  explicit StreamEvents(OutputChannel& output) : output_(output) {}
  void receiverLost(const std::string& reason) override {
    output_.errorReport("Lost the syslog receiver " + output_.receiverName() + ": " + reason +
                        ". Messages wait for it in a queue of at most " +
                        std::to_string(output_.stream_->queue().capacity()) + ".");
  }
  void receiverBack(std::size_t waited, std::uint64_t dropped) override {
    const std::string text = "The syslog receiver " + output_.receiverName() + " is back: " +
                             std::to_string(waited) + " messages waited for it, " + std::to_string(dropped) +
                             " were dropped from the full queue.";
    output_.programLog(text);
    output_.send("internal", "notice", text);
  }

 private:
  OutputChannel& output_;
};

// Connects to the destination as the settings were at the opening.
class OutputChannel::StreamConnectorFor : public StreamConnector {
 public:
  StreamConnectorFor(const platform::Endpoint& to, Transport transport, platform::TlsSettings tls)
      : to_(to), transport_(transport), tls_(std::move(tls)) {}
  std::unique_ptr<platform::StreamConnection> connect(std::string* error) override {
    if (transport_ == Transport::Tls) return platform::connectTlsStream(to_, tls_, kStreamConnectTimeoutMs, error);
    return platform::connectTcpStream(to_, kStreamConnectTimeoutMs, error);
  }

 private:
  platform::Endpoint to_;
  Transport transport_;
  platform::TlsSettings tls_;
};

OutputChannel::OutputChannel(const AgentSettings& settings, platform::Clock& clock, common::Console& console,
                             std::string programLogPath)
    : settings_(settings), clock_(clock), console_(console), programLogPath_(std::move(programLogPath)) {}

OutputChannel::~OutputChannel() {
  // The thread reports through this object: it ends first. What waits may
  // still go while the receiver is there (the check run's messages).
  closeStream(kStreamFlushAtEndMs);
  if (socket_ != platform::kInvalidSocket) platform::closeSocket(socket_);
}

std::string OutputChannel::receiverName() const {
  return platform::dottedAddress(destination_.address) + ":" + std::to_string(destination_.port) +
         (transport_ == Transport::Tls ? " (TLS)" : " (TCP)");
}

void OutputChannel::closeStream(int flushMs) {
  // Not under the lock: the thread may be waiting for it in a report.
  if (stream_) stream_->stop(flushMs);
}

int OutputChannel::openSocket() {
  hostName_ = platform::hostName();
  procId_ = std::to_string(platform::currentProcessId());
  transport_ = settings_.transport;
  // The reader stores only dotted text it has checked; a value it did not
  // check (the default) is converted the same way.
  std::uint32_t address = 0;
  if (!platform::inetAddr(settings_.destinationAddress, &address)) address = 0xffffffffu;
  destination_.address = address;
  destination_.port = static_cast<std::uint16_t>(settings_.destinationPort);
  if (transport_ != Transport::Udp) {
    platform::TlsSettings tls;
    tls.caFile = settings_.tlsCaFile;
    tls.serverName = settings_.tlsServerName.empty() ? settings_.destinationAddress : settings_.tlsServerName;
    tls.certFile = settings_.tlsCertFile;
    tls.keyFile = settings_.tlsKeyFile;
    std::size_t capacity = settings_.transportQueueSize > 0 ? static_cast<std::size_t>(settings_.transportQueueSize)
                                                            : kStreamQueueDefault;
    if (capacity > kStreamQueueMax) capacity = kStreamQueueMax;
    streamEvents_ = std::make_unique<StreamEvents>(*this);
    streamConnector_ = std::make_unique<StreamConnectorFor>(destination_, transport_, std::move(tls));
    // The thread waits on the real clock: the injected one belongs to the
    // main loop's thread.
    stream_ = std::make_unique<StreamSender>(capacity, *streamConnector_, *streamEvents_, platform::systemClock());
    stream_->start();
    return 0;
  }
  socket_ = platform::udpOpen();
  if (socket_ == platform::kInvalidSocket) {
    errorReport("Cannot make UDP syslog socket.");
    return 1;
  }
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
  sendFrom(facility, severity, text, Origin());
}

void OutputChannel::sendEvent(const std::string& facility, const std::string& severity, const std::string& text,
                              const std::string& logName, int eventNumber) {
  Origin origin;
  origin.logName = &logName;
  origin.eventNumber = eventNumber;
  sendFrom(facility, severity, text, origin);
}

void OutputChannel::sendFrom(const std::string& facility, const std::string& severity, const std::string& text,
                             const Origin& origin) {
  // Waits (the message delay, or the rate limiter's) happen outside the
  // lock, so that the service's stop control is not held up by them.
  for (;;) {
    int waitMs;
    bool sent = false;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      if (settings_.messageRate <= 0) {
        if (!sendOnce(facility, severity, text, origin)) return;  // a duplicate: no delay either
        // A stream is paced by the receiver: the delay is for datagrams.
        if (streaming()) return;
        waitMs = settings_.msgDelayMsecs;
        sent = true;
      } else {
        // With a message rate the wait comes before the datagram, and only
        // when the limiter has nothing left for it. A duplicate is dropped
        // when it is offered, without a wait.
        waitMs = limiter_.waitMs(settings_.messageRate, clock_.monotonicMs());
        if (waitMs > 0 && repeatsLast(priorityOf(facility, severity), text, clock_.now())) waitMs = 0;
        if (waitMs == 0) {
          if (sendOnce(facility, severity, text, origin)) limiter_.take();
          return;
        }
      }
    }
    clock_.sleepMs(waitMs);
    if (sent) return;
  }
}

std::string OutputChannel::messageText(int priority, const std::string& text, const Origin& origin) {
  if (settings_.messageFormat != MessageFormat::Rfc5424) return datagramText(priority, settings_.messagePrefix, text);
  Syslog5424Fields f;
  f.priority = priority;
  const std::int64_t now = clock_.now();
  f.timestamp = rfc3339Time(now, clock_.localTime(now));
  f.hostName = hostName_;
  f.procId = procId_;
  if (origin.logName) f.msgId = eventMsgId(*origin.logName, origin.eventNumber);
  // The prefix stays where the operator put it, at the start of the text.
  f.msg = settings_.messagePrefix.empty() ? text : settings_.messagePrefix + " " + text;
  return syslog5424Message(f);
}

bool OutputChannel::sendOnce(const std::string& facility, const std::string& severity, const std::string& text,
                             const Origin& origin) {
  const int priority = priorityOf(facility, severity);
  if (isDuplicate(priority, text)) return false;  // no log, no datagram, no echo, no delay

  std::string datagram = messageText(priority, text, origin);
  if (settings_.logLocal) programLog(datagram);
  if (settings_.encryptData && cipher_) datagram = cipher_->scramble(datagram);
  // The terminating zero byte is part of the datagram of the system's form;
  // an RFC 5424 message has none.
  const bool zeroByte = settings_.messageFormat != MessageFormat::Rfc5424;
  if (zeroByte) datagram.push_back('\0');
  if (!settings_.unicode && cipher_ && cipher_->keyLoaded()) {
    std::string payload = cipher_->encryptPayload(datagram);
    if (settings_.logLocal) programLog(payload);
    if (zeroByte) payload.push_back('\0');
    datagram.swap(payload);
  }
  if (streaming()) {
    // The frame's length says where the message ends: the zero byte of
    // the datagram is not sent.
    if (zeroByte) datagram.pop_back();
    stream_->push(octetCountedFrame(datagram));
  } else if (socket_ != platform::kInvalidSocket) {
    // A datagram the network refuses is lost without a report: there is no
    // retry and no queue.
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
