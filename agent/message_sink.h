// Where the agent's sources hand their messages: the send operation, the
// program log and the error report. The real one is the syslog output
// channel (output.h); tests put a recording sink in its place.
#pragma once

#include <string>

namespace agent {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Sends one message (facility name, severity name, text of at most 2500
  // characters). Callers never pass the severity "disabled".
  virtual void send(const std::string& facility, const std::string& severity, const std::string& text) = 0;
  // One program-log line (the 5000-entry limit applies).
  virtual void programLog(const std::string& text) = 0;
  // The error report: program log, a syslog message with facility
  // "internal" and severity "error", and "ERROR: %s\n" on standard output.
  virtual void errorReport(const std::string& text) = 0;
};

}  // namespace agent
