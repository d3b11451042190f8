/*
 * Builds the text of syslog messages for the stream transports. rfc3339Time() makes the time stamp
 * and eventMsgId() the MSGID; a caller puts them into Syslog5424Fields, and syslog5424Message()
 * joins the fields into one line. octetCountedFrame() comes last, as its count must cover the
 * finished message. The functions keep no state, so they can be called from more than one thread.
 */
#include "agent/output/syslog_format.h"

#include <cstdio>

namespace agent {

const char* const kSyslogAppName = "QX-sysmsg";

namespace {

const char* const kNilValue = "-";
constexpr std::size_t kTimestampMax = 64;

// Days from 1970-01-01 to the civil date y-m-d (proleptic Gregorian), so
// that the local time can be turned back into a count of seconds without
// the C library's time zone handling.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day falls at the end: January and February belong
  // to the year before. 2026-12-21 gives era 5, yoe 26, doy 295 and doe 9791, hence day 20808.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

// The count is in bytes, not characters, and leaves out itself and the blank: "a b" becomes "3 a
// b".
std::string octetCountedFrame(const std::string& msg) {
  std::string frame = std::to_string(msg.size());
  frame.reserve(frame.size() + 1 + msg.size());
  frame += ' ';
  frame += msg;
  return frame;
}

std::string rfc3339Time(std::int64_t t, const std::tm& local) {
  const std::int64_t localSeconds =
      daysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                    static_cast<unsigned>(local.tm_mday)) *
          86400 +
      local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
  // Offsets are whole minutes; a leap second in the local time (tm_sec 60)
  // must not shift it.
  std::int64_t offsetMinutes = (localSeconds - t) / 60;
  // The sign is taken first, so that the division and remainder below work on a positive number:
  // -210 minutes gives "-03:30".
  const char sign = offsetMinutes < 0 ? '-' : '+';
  if (offsetMinutes < 0) offsetMinutes = -offsetMinutes;
  char buf[kTimestampMax];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, sign,
                static_cast<int>(offsetMinutes / 60), static_cast<int>(offsetMinutes % 60));
  return buf;
}

std::string headerField(const std::string& value, std::size_t max) {
  if (value.empty()) return kNilValue;
  // Cutting and replacing go byte by byte, so a two-byte UTF-8 character becomes "__".
  std::string out = value.substr(0, max);
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 33 || u > 126) c = '_';
  }
  return out;
}

std::string eventMsgId(const std::string& logName, int eventNumber) {
  const std::string number = "." + std::to_string(eventNumber);
  // Event 560 needs four bytes with its full stop, which leaves 28 for the log name; the number
  // itself is never cut.
  const std::size_t room = kSyslogMsgIdMax > number.size() ? kSyslogMsgIdMax - number.size() : 0;
  return headerField(logName.substr(0, room) + number, kSyslogMsgIdMax);
}

std::string syslog5424Message(const Syslog5424Fields& f) {
  std::string out;
  out.reserve(96 + f.hostName.size() + f.msg.size());
  out += '<';
  out += std::to_string(f.priority);
  out += ">1 ";
  // The time stamp is copied without headerField(), so the caller must supply a valid one.
  out += f.timestamp.empty() ? kNilValue : f.timestamp;
  out += ' ';
  out += headerField(f.hostName, kSyslogHostNameMax);
  out += ' ';
  out += kSyslogAppName;
  out += ' ';
  out += headerField(f.procId, kSyslogProcIdMax);
  out += ' ';
  out += headerField(f.msgId, kSyslogMsgIdMax);
  out += " -";
  if (!f.msg.empty()) {
    out += ' ';
    out += f.msg;
  }
  return out;
}

}  // namespace agent
