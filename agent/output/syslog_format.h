// Message forms for the stream transports and the RFC 5424 format: the
// octet-counted frame of RFC 6587 ("LEN SP MSG") that carries a message over
// TCP or TLS, the RFC 3339 time stamp with the local offset, and the RFC 5424
// message "<PRI>1 TIMESTAMP HOSTNAME APP-NAME PROCID MSGID - MSG".
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace agent {

// The APP-NAME of every RFC 5424 message of the agent.
extern const char* const kSyslogAppName;  // "QX-sysmsg"

// RFC 5424 field limits (in octets).
constexpr std::size_t kSyslogHostNameMax = 255;
constexpr std::size_t kSyslogProcIdMax = 128;
constexpr std::size_t kSyslogMsgIdMax = 32;

// "LEN SP MSG": the length of msg in decimal, one blank and msg itself.
std::string octetCountedFrame(const std::string& msg);

// The instant t (seconds since 1970) as RFC 3339 text in local time with
// its offset from UTC, e.g. "2026-12-21T05:41:53+01:00" ("Z" is never
// written: an offset of zero is "+00:00"). local is the local time of t;
// the offset is the difference between the two.
std::string rfc3339Time(std::int64_t t, const std::tm& local);

// A header field of RFC 5424: printable US-ASCII without blanks, at most max
// octets; every other byte becomes '_', and an empty value is the nil value
// "-".
std::string headerField(const std::string& value, std::size_t max);

// The MSGID of an event record: the log name as the monitor table holds it,
// a full stop and the event number ("Security.560"), cut to 32 octets by
// shortening the log name.
std::string eventMsgId(const std::string& logName, int eventNumber);

struct Syslog5424Fields {
  int priority = 0;
  std::string timestamp;  // rfc3339Time(); empty: "-"
  std::string hostName;   // empty: "-"
  std::string procId;     // empty: "-"
  std::string msgId;      // empty: "-"
  std::string msg;        // sent as it is, after one blank; empty: no blank either
};

// "<PRI>1 TIMESTAMP HOSTNAME APP-NAME PROCID MSGID - MSG", with no
// structured data; the header fields pass through headerField().
std::string syslog5424Message(const Syslog5424Fields& f);

}  // namespace agent
