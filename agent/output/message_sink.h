// Where the agent's sources hand their messages: the send operation, the
// program log and the error report. The real one is the syslog output
// channel (output_channel.h); tests put a recording sink in its place.
#pragma once

#include <string>

namespace agent {

// The facilities and severities of the agent's own messages (start-up and
// shutdown, notices about what it follows, the audit of remote access).
// Named by type, so that a misspelt one does not compile; as a string it
// would go out as facility "user" or severity "debug", the numbers of an
// unknown name.
enum class OwnFacility { Internal, Auth, Clock };
enum class OwnSeverity { Critical, Error, Warning, Notice, Info, Debug };

// The names the send operation takes for them.
constexpr const char* nameOf(OwnFacility facility) {
  switch (facility) {
    case OwnFacility::Internal:
      return "internal";
    case OwnFacility::Auth:
      return "auth";
    case OwnFacility::Clock:
      return "clock";
  }
  return "internal";
}
constexpr const char* nameOf(OwnSeverity severity) {
  switch (severity) {
    case OwnSeverity::Critical:
      return "critical";
    case OwnSeverity::Error:
      return "error";
    case OwnSeverity::Warning:
      return "warning";
    case OwnSeverity::Notice:
      return "notice";
    case OwnSeverity::Info:
      return "info";
    case OwnSeverity::Debug:
      return "debug";
  }
  return "error";
}

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Sends one message (facility name, severity name, text of at most 2500
  // characters). Callers never pass the severity "disabled".
  virtual void send(const std::string& facility, const std::string& severity, const std::string& text) = 0;
  // One of the agent's own messages, through send.
  void sendOwn(OwnFacility facility, OwnSeverity severity, const std::string& text) {
    send(nameOf(facility), nameOf(severity), text);
  }
  // The send of an event record's text, with the log and event number it
  // came from (the MSGID of an RFC 5424 message). Sinks that do not need
  // them send the text alone.
  virtual void sendEvent(const std::string& facility, const std::string& severity, const std::string& text,
                         const std::string& logName, int eventNumber) {
    (void)logName;
    (void)eventNumber;
    send(facility, severity, text);
  }
  // One program-log line (the 5000-entry limit applies).
  virtual void programLog(const std::string& text) = 0;
  // The error report: program log, a syslog message with facility
  // "internal" and severity "error", and "ERROR: %s\n" on standard output.
  virtual void errorReport(const std::string& text) = 0;
};

}  // namespace agent
