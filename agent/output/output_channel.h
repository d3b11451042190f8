// The syslog output channel: the send operation with its duplicate filter,
// the program log and the error report.
//
// Every message of the agent leaves through OutputChannel::send as one UDP
// datagram "<P>text" or "<P>prefix text" with one zero byte after it. With
// Transport tcp or tls the same message goes, octet-counted, to a sender
// thread that keeps one connection to the receiver and holds what waits for
// it in a bounded queue; with MessageFormat 5424 it is an RFC 5424 message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "agent/config/config.h"
#include "agent/output/datagram_cipher.h"
#include "agent/output/message_sink.h"
#include "agent/output/rate_limiter.h"
#include "agent/output/stream_sender.h"
#include "common/console.h"
#include "platform/clock.h"
#include "platform/net.h"

namespace agent {

constexpr std::size_t kSendTextMax = 2500;     // what callers may pass to send
constexpr std::size_t kDatagramTextMax = 1023;  // the datagram text, without its zero byte
constexpr std::size_t kDuplicateCompareChars = 50;
constexpr int kProgramLogEntryLimit = 5000;
// How long the output's end waits for the sender thread to deliver what the
// queue holds, while the receiver is there.
constexpr int kStreamFlushAtEndMs = 2000;

class OutputChannel : public MessageSink {
 public:
  // The settings are read at every send (prefix, window, delay or message
  // rate, log local, encrypt data, Unicode mode), so a configuration reload changes them; the
  // destination is taken once, by openSocket.
  OutputChannel(const AgentSettings& settings, platform::Clock& clock, common::Console& console,
                std::string programLogPath);
  ~OutputChannel() override;
  OutputChannel(const OutputChannel&) = delete;
  OutputChannel& operator=(const OutputChannel&) = delete;

  // Makes the UDP socket and fixes the destination. 0, or 1 after the error
  // report "Cannot make UDP syslog socket."; sends then go nowhere. With a
  // TCP or TLS transport it starts the sender thread instead (always 0: a
  // receiver that cannot be reached is reported by the thread and tried
  // again).
  int openSocket();

  // With a TCP or TLS transport: lets the sender thread deliver what waits
  // for at most flushMs while the receiver is there, and ends it. Later
  // messages wait in the queue and are not sent.
  void closeStream(int flushMs);

  void send(const std::string& facility, const std::string& severity, const std::string& text) override;
  void sendEvent(const std::string& facility, const std::string& severity, const std::string& text,
                 const std::string& logName, int eventNumber) override;
  void programLog(const std::string& text) override;
  void errorReport(const std::string& text) override;

  // Console echo: on in the foreground and check runs.
  void setEcho(bool on) { echo_ = on; }
  bool echo() const { return echo_; }

  // The cipher library's hooks (not owned; null: no scrambling, no
  // encryption).
  void setCipher(DatagramCipher* cipher) { cipher_ = cipher; }

  // The system error code saved by the last error report: the exit code a
  // service reports when it stops on a failure.
  unsigned long lastErrorCode() const { return lastErrorCode_; }

  const std::string& programLogPath() const { return programLogPath_; }

 private:
  // Where a message came from, for the MSGID of the RFC 5424 form.
  struct Origin {
    const std::string* logName = nullptr;  // null: not an event record
    int eventNumber = 0;
  };
  class StreamEvents;
  class StreamConnectorFor;

  void sendFrom(const std::string& facility, const std::string& severity, const std::string& text,
                const Origin& origin);
  // The send without its message delay; false for a dropped duplicate.
  bool sendOnce(const std::string& facility, const std::string& severity, const std::string& text,
                const Origin& origin);
  // The message text of the configured format: the datagram text, or the
  // RFC 5424 message.
  std::string messageText(int priority, const std::string& text, const Origin& origin);
  bool streaming() const { return stream_ != nullptr; }
  // How the receiver is named in the notices: "127.0.0.1:6514 (TLS)".
  std::string receiverName() const;
  // Step 2 of the send: true when the message repeats the remembered one
  // within the window (it is then dropped).
  bool isDuplicate(int priority, const std::string& text);
  // The comparison of step 2 alone, changing nothing.
  bool repeatsLast(int priority, const std::string& text, std::int64_t now) const;
  // Appends one "%s : %s\n" line; false when the file cannot be opened.
  bool appendProgramLog(const std::string& text);

  const AgentSettings& settings_;
  platform::Clock& clock_;
  common::Console& console_;
  std::string programLogPath_;
  DatagramCipher* cipher_ = nullptr;
  platform::Socket socket_ = platform::kInvalidSocket;
  platform::Endpoint destination_;
  bool echo_ = false;

  bool firstMessage_ = true;
  std::int64_t lastTime_ = 0;
  int lastPriority_ = 0;
  std::string lastText_;

  RateLimiter limiter_;  // used only with a message rate

  // The stream transport: what the sender thread tells, how it connects,
  // and the thread with its queue (null: UDP). Destroyed in this order's
  // reverse, so the thread ends before what it uses.
  Transport transport_ = Transport::Udp;
  std::unique_ptr<StreamEvents> streamEvents_;
  std::unique_ptr<StreamConnectorFor> streamConnector_;
  std::unique_ptr<StreamSender> stream_;
  // The RFC 5424 header's host name and process id, taken at the opening.
  std::string hostName_;
  std::string procId_;

  int programLogEntries_ = 0;
  unsigned long lastErrorCode_ = 0;

  // The service's stop control writes the program log and reports on the
  // dispatcher's thread while the service thread may be sending; the lock
  // keeps the counter, the duplicate filter and the log lines whole. It is
  // recursive because the send and the error report call each other.
  std::recursive_mutex mutex_;
};

// The priority of a facility and severity name: facility number * 8 +
// severity number.
int priorityOf(const std::string& facility, const std::string& severity);

// The datagram text "<P>T" or "<P>prefix T", cut to 1023 characters.
std::string datagramText(int priority, const std::string& prefix, const std::string& text);

}  // namespace agent
