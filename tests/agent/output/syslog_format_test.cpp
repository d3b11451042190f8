/*
 * Checks the builders of syslog output piece by piece: the length-prefixed frame, the timestamp
 * with its UTC offset, header fields, the event message id and finally the whole RFC 5424 message.
 * The tests compare exact strings and share no state. Local times are passed in as calendar
 * values, so the expected offsets do not depend on the time zone of the machine running the tests.
 */
#include "agent/output/syslog_format.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11. The
// weekday, day of the year and daylight saving flag stay zero whatever the date.
std::tm calendar(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return tm;
}

TEST(OctetCountedFrame, LengthBlankMessage) {
  EXPECT_EQ(agent::octetCountedFrame("<14>abc"), "7 <14>abc");
  EXPECT_EQ(agent::octetCountedFrame(""), "0 ");
  // The length counts octets, so a UTF-8 character counts for its bytes and
  // a zero byte inside a payload is counted like any other.
  EXPECT_EQ(agent::octetCountedFrame("\xc3\xa9"), "2 \xc3\xa9");
  // The explicit lengths are needed because a plain literal would end at the zero byte. The
  // expected 5 bytes are the digit, the blank and 3 payload bytes.
  EXPECT_EQ(agent::octetCountedFrame(std::string("a\0b", 3)), std::string("3 a\0b", 5));
  EXPECT_EQ(agent::octetCountedFrame(std::string(1234, 'x')).substr(0, 5), "1234 ");
}

TEST(Rfc3339Time, LocalTimeWithItsOffset) {
  const std::int64_t t = testsupport::utcSeconds(2026, 12, 21, 4, 41, 53);
  const struct {
    std::tm local;
    const char* text;
  } cases[] = {
      {calendar(2026, 12, 21, 4, 41, 53), "2026-12-21T04:41:53+00:00"},
      {calendar(2026, 12, 21, 5, 41, 53), "2026-12-21T05:41:53+01:00"},
      {calendar(2026, 12, 20, 23, 11, 53), "2026-12-20T23:11:53-05:30"},
      {calendar(2026, 12, 21, 18, 26, 53), "2026-12-21T18:26:53+13:45"},
  };
  // The offset is local time minus UTC: 23:11:53 on the 20th lies 5 h 30 min before 04:41:53 on
  // the 21st, hence -05:30.
  for (const auto& c : cases) EXPECT_EQ(agent::rfc3339Time(t, c.local), c.text);
  // Across a leap day and a year's end.
  EXPECT_EQ(agent::rfc3339Time(testsupport::utcSeconds(2024, 2, 29, 23, 30, 0), calendar(2024, 3, 1, 1, 30, 0)),
            "2024-03-01T01:30:00+02:00");
  EXPECT_EQ(agent::rfc3339Time(testsupport::utcSeconds(2027, 1, 1, 2, 0, 0), calendar(2026, 12, 31, 22, 0, 0)),
            "2026-12-31T22:00:00-04:00");
}

TEST(HeaderField, PrintableAsciiOrNil) {
  EXPECT_EQ(agent::headerField("", 32), "-");
  EXPECT_EQ(agent::headerField("host-1.example", 255), "host-1.example");
  // Replacement goes byte by byte, so the two-byte UTF-8 character becomes two underscores.
  EXPECT_EQ(agent::headerField("a b\tc\xc3\xa9", 255), "a_b_c__");
  EXPECT_EQ(agent::headerField(std::string(300, 'h'), 255), std::string(255, 'h'));
}

TEST(EventMsgId, LogNameAndEventNumberInThirtyTwoOctets) {
  EXPECT_EQ(agent::eventMsgId("Security", 560), "Security.560");
  EXPECT_EQ(agent::eventMsgId("Directory Service", 1), "Directory_Service.1");
  // A long log name is shortened; the event number stays whole.
  const std::string id = agent::eventMsgId("Microsoft-Windows-PowerShell/Operational", 4104);
  EXPECT_EQ(id.size(), agent::kSyslogMsgIdMax);
  // ".4104" takes 5 of the 32 octets, which leaves 27 for the log name.
  EXPECT_EQ(id, "Microsoft-Windows-PowerShel.4104");
}

TEST(Syslog5424Message, HeaderFieldsThenMessage) {
  agent::Syslog5424Fields f;
  f.priority = 14;
  f.timestamp = "2026-12-21T05:41:53+01:00";
  f.hostName = "winhost";
  f.procId = "1234";
  f.msgId = "System.7036";
  f.msg = "System 7036: Service Control Manager: started";
  EXPECT_EQ(agent::syslog5424Message(f),
            "<14>1 2026-12-21T05:41:53+01:00 winhost QX-sysmsg 1234 System.7036 - "
            "System 7036: Service Control Manager: started");
  // Unknown fields are the nil value; an empty message leaves no blank.
  agent::Syslog5424Fields bare;
  bare.priority = 43;
  EXPECT_EQ(agent::syslog5424Message(bare), "<43>1 - - QX-sysmsg - - -");
}

}  // namespace
