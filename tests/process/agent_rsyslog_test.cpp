// The agent's start-up and marker datagrams taken in by a real rsyslog.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process.h"
#include "rsyslog.h"
#include "test_support.h"

namespace {

// rsyslogd is a host program: the win32 test programs run under Wine, which
// cannot start it, so this case is built for the host only (where rsyslog
// is installed by the bootstrap it always runs).
#ifndef _WIN32
class AgentRsyslogTest : public testsupport::TempDirTest {};

TEST_F(AgentRsyslogTest, RsyslogParsesPriorityAndText) {
  testsupport::RsyslogReceiver rsyslog(dir.path());
  if (!rsyslog.available()) GTEST_SKIP() << rsyslog.error();
  ASSERT_TRUE(rsyslog.start()) << rsyslog.error();

  namespace fs = std::filesystem;
  const std::string agentFolder = dir.file("agent");
  const fs::path program = testsupport::copyProgram("QX-sysmsg", agentFolder);
  testsupport::writeFile((fs::path(agentFolder) / "QX-sysmsg.cnf").string(),
                         "DestinationAddress localhost\nDestinationPort " + std::to_string(rsyslog.port()) +
                             "\nMessagePrefix agent-host\nMarkerMinutes 1\nMarkerMessage MARK %Y\n");

  platform::ProcessOptions opts;
  opts.stdoutPath = dir.file("agent-stdout.txt");
  platform::ChildProcess agent;
  ASSERT_TRUE(agent.start({program.string(), "-foreground"}, opts));
  std::vector<testsupport::ReceivedMessage> got;
  const bool arrived = rsyslog.waitForMessages(2, &got, 20000);
  agent.kill();
  ASSERT_TRUE(arrived) << rsyslog.error();
  ASSERT_EQ(got.size(), 2u);

  // internal.info, then clock.debug; the zero byte is not part of the text.
  EXPECT_EQ(got[0].facility, 5);
  EXPECT_EQ(got[0].severity, 6);
  EXPECT_EQ(got[0].text, "agent-host Vormetta Syslog Message Service startup. (Foreground operation.)");
  EXPECT_EQ(got[1].facility, 15);
  EXPECT_EQ(got[1].severity, 7);
  EXPECT_EQ(got[1].text.substr(0, 16), "agent-host MARK ");
  EXPECT_EQ(got[1].text.size(), 20u) << got[1].text;
}
#endif  // !_WIN32

}  // namespace
