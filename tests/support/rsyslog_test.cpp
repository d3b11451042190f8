#include "rsyslog.h"

#include <gtest/gtest.h>

#include "platform/net.h"
#include "test_support.h"

namespace {

using testsupport::ReceivedMessage;

TEST(RsyslogLineTest, SplitsFacilitySeverityAndText) {
  struct Case {
    const char* line;
    bool ok;
    int facility;
    int severity;
    const char* text;
  } cases[] = {
      {"1 7 disk full", true, 1, 7, "disk full"},
      {"16 3 x", true, 16, 3, "x"},
      {"invld 7 a#011b", true, -1, 7, "a#011b"},
      {"1 5 ", true, 1, 5, ""},
      {"1 5", false, 0, 0, ""},
      {"x 5 text", false, 0, 0, ""},
      {"1234 5 text", false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    ReceivedMessage m;
    ASSERT_EQ(testsupport::parseReceivedLine(c.line, &m), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(m.facility, c.facility) << c.line;
    EXPECT_EQ(m.severity, c.severity) << c.line;
    EXPECT_EQ(m.text, c.text) << c.line;
    EXPECT_EQ(m.line, c.line);
  }
}

// rsyslogd is a host program: the win32 test programs run under Wine, which
// cannot start it, so this case is built for the host only (where rsyslog
// is installed by the bootstrap it always runs).
#ifndef _WIN32
class RsyslogReceiverTest : public testsupport::TempDirTest {};

TEST_F(RsyslogReceiverTest, ReceivesLoopbackDatagramsAndStops) {
  testsupport::RsyslogReceiver rsyslog(dir.path());
  if (!rsyslog.available()) GTEST_SKIP() << rsyslog.error();
  ASSERT_TRUE(rsyslog.start()) << rsyslog.error();
  ASSERT_TRUE(rsyslog.running());
  ASSERT_NE(rsyslog.port(), 0);

  platform::Socket tx = platform::udpOpen();
  ASSERT_NE(tx, platform::kInvalidSocket);
  const platform::Endpoint to{0x7f000001, rsyslog.port()};
  const std::string datagrams[] = {std::string("<15>disk full\0", 14), "<131>x", "<13>a\tb"};
  for (const std::string& d : datagrams) {
    ASSERT_EQ(platform::udpSendTo(tx, to, d.data(), d.size()), static_cast<int>(d.size()));
  }
  platform::closeSocket(tx);

  std::vector<ReceivedMessage> got;
  ASSERT_TRUE(rsyslog.waitForMessages(3, &got)) << rsyslog.error();
  ASSERT_EQ(got.size(), 3u);  // the start-up probes are not among them
  EXPECT_EQ(got[0].facility, 1);
  EXPECT_EQ(got[0].severity, 7);
  EXPECT_EQ(got[0].text, "disk full");
  EXPECT_EQ(got[1].facility, 16);
  EXPECT_EQ(got[1].severity, 3);
  EXPECT_EQ(got[1].text, "x");
  EXPECT_EQ(got[2].text, "a#011b");

  // Asking for more than arrived ends at the time-out, with what there is.
  std::vector<std::string> lines;
  EXPECT_FALSE(rsyslog.waitForLines(4, &lines, 200));
  EXPECT_EQ(lines.size(), 3u);

  rsyslog.stop();
  EXPECT_FALSE(rsyslog.running());
}
#endif  // !_WIN32

}  // namespace
