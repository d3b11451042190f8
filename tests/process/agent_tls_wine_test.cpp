// The Windows agent under Wine sending over TLS (Schannel) to the host's
// rsyslog (the ossl stream driver), started for this program by
// tests/support/with-rsyslog-streams: delivery of log file lines in order as
// RFC 5424 messages, and a receiver whose certificate does not chain to the
// CA file refused with the reason. Built for win32 only: the host agent's
// transports are tested in agent_stream_process_test.cpp against the same
// receivers, with host event logs as well (under Wine every event log read
// ends at once, so log files are the source here).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "rsyslog_stream.h"
#include "test_support.h"

namespace {

using Lines = std::vector<std::string>;

constexpr int kWaitMs = 60000;

Lines containing(const Lines& lines, const std::string& part) {
  Lines out;
  for (const std::string& l : lines) {
    if (l.find(part) != std::string::npos) out.push_back(l);
  }
  return out;
}

class AgentTlsWineTest : public testsupport::TempDirTest {
 protected:
  // An agent in a folder of its own following app.log, sending RFC 5424
  // messages over TLS to port, trusting caFile for the receiver. The
  // destination is "localhost": the literal 127.0.0.1 stands for the
  // machine's own first address in the agent's configuration.
  void startAgent(std::uint16_t port, const std::string& caFile) {
    folder = dir.file("agent");
    const std::string program = testsupport::copyProgram("QX-sysmsg", folder);
    logFile = folder + "\\app.log";
    testsupport::writeFile(logFile, "line 0\n");
    testsupport::writeFile(folder + "\\QX-sysmsg.cnf",
                           "DestinationAddress localhost\nDestinationPort " + std::to_string(port) +
                               "\nTransport tls\nTlsCaFile " + caFile +
                               "\nTlsServerName localhost\nMessageFormat 5424\nDeduplicate 0\n"
                               // An event log block first, so that the log file's block stands in
                               // its expected section; its records are not sent.
                               "EventLog Application\nDefaultSeverity disabled\n"
                               "LogFile " + logFile + "\nLogName f\nDefaultSeverity info\n");
    platform::ProcessOptions opts;
    opts.stdoutPath = folder + "\\stdout.txt";
    ASSERT_TRUE(agent.start({program, "-foreground"}, opts));
  }

  Lines programLog() const { return testsupport::splitLines(testsupport::readFile(folder + "\\QX-sysmsg.log")); }
  std::string printed() const { return testsupport::readFile(folder + "\\stdout.txt"); }

  // Waits (bounded) until the program log holds a line with part.
  bool waitForProgramLog(const std::string& part) {
    platform::Clock& clock = platform::systemClock();
    const std::int64_t deadline = clock.monotonicMs() + kWaitMs;
    while (containing(programLog(), part).empty()) {
      if (clock.monotonicMs() >= deadline || agent.poll()) return false;
      clock.sleepMs(50);
    }
    return true;
  }

  std::unique_ptr<testsupport::RsyslogStreamReceiver> tlsReceiver() {
    testsupport::RsyslogStreamOptions o;
    o.tls = true;
    o.format = "%app-name% %msgid% %msg%";
    return std::make_unique<testsupport::RsyslogStreamReceiver>(dir.path(), o);
  }

  void TearDown() override {
    if (agent.running()) agent.kill();
  }

  std::string folder;
  std::string logFile;
  platform::ChildProcess agent;
};

TEST_F(AgentTlsWineTest, LogFileLinesArriveOverSchannelInOrder) {
  auto rsyslog = tlsReceiver();
  if (!rsyslog->available()) GTEST_SKIP() << rsyslog->error();
  ASSERT_TRUE(rsyslog->start()) << rsyslog->error();
  startAgent(rsyslog->port(), testsupport::tlsCertFile("ca.pem"));
  Lines got;
  // The start-up notice first: the connection and its checks are through.
  ASSERT_TRUE(rsyslog->waitForLines(1, &got, kWaitMs)) << rsyslog->log() << printed();
  EXPECT_EQ(containing(got, "Vormetta Syslog Message Service startup").size(), 1u) << got[0];

  std::string text;
  Lines expected;
  for (int i = 1; i <= 200; ++i) {
    text += "line " + std::to_string(i) + " \xc3\xa4\n";
    expected.push_back("QX-sysmsg - f line " + std::to_string(i) + " \xc3\xa4");
  }
  testsupport::appendFile(logFile, text);
  const bool all = rsyslog->waitForLines(1 + expected.size(), &got, kWaitMs);
  agent.kill();
  ASSERT_TRUE(all) << got.size() << " lines; " << rsyslog->log() << printed();
  EXPECT_EQ(containing(got, "QX-sysmsg - f line "), expected);
  EXPECT_TRUE(containing(programLog(), "Lost the syslog receiver").empty()) << printed();
}

TEST_F(AgentTlsWineTest, ReceiverOutsideTheCaFileIsRefusedWithTheReason) {
  auto rsyslog = tlsReceiver();
  if (!rsyslog->available()) GTEST_SKIP() << rsyslog->error();
  ASSERT_TRUE(rsyslog->start()) << rsyslog->error();
  // The agent trusts the other CA, which issued nothing the receiver shows.
  startAgent(rsyslog->port(), testsupport::tlsCertFile("other-ca.pem"));
  testsupport::appendFile(logFile, "line 1\n");
  ASSERT_TRUE(waitForProgramLog("Lost the syslog receiver")) << printed();
  agent.kill();
  const Lines reports = containing(programLog(), "Lost the syslog receiver");
  ASSERT_EQ(reports.size(), 1u) << printed();
  EXPECT_NE(reports[0].find("the receiver's certificate does not chain to a certificate of the CA file"),
            std::string::npos)
      << reports[0];
  EXPECT_EQ(containing(testsupport::splitLines(printed()), "ERROR: Lost the syslog receiver").size(), 1u) << printed();
  EXPECT_TRUE(rsyslog->lines().empty());
}

}  // namespace
