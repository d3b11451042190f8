// The log file monitor inside the agent: built at start-up, polled in the
// main-loop pass, rebuilt at the configuration reload; and the real
// QX-sysmsg following a file in the foreground.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/agent.h"
#include "agent/console.h"
#include "agent/parts.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

using testsupport::appendFile;
using testsupport::writeFile;
using Texts = std::vector<std::string>;

class NullConsole : public agent::Console {
 public:
  void print(const std::string&) override {}
};

// Datagrams without their zero bytes.
Texts withoutZero(Texts datagrams) {
  for (std::string& d : datagrams) {
    if (!d.empty() && d.back() == '\0') d.pop_back();
  }
  return datagrams;
}

class LogFileAgentTest : public testsupport::TempDirTest {
 protected:
  LogFileAgentTest() : agent(agent::agentFiles(dir.file("QX-sysmsg")), clock, console) {
    agent::installAgentParts(agent);
  }
  void writeConfig(const std::string& blocks) {
    writeFile(agent.files().configFile, "DestinationAddress localhost\nDestinationPort " +
                                            std::to_string(receiver.port()) + "\nDeduplicate 0\n" + blocks);
  }
  Texts passTexts() {
    agent.pass(agent::Agent::PassOrder::Service);
    return withoutZero(receiver.drain(200));
  }

  testsupport::UdpReceiver receiver;
  testsupport::FakeClock clock;
  NullConsole console;
  agent::Agent agent;
};

TEST_F(LogFileAgentTest, PassAndReload) {
  const std::string a = dir.file("a.log"), b = dir.file("b.log");
  writeFile(a, "old a\n");
  writeFile(b, "old b\n");
  writeConfig("LogFile " + a + "\nLogName a\nDefaultSeverity auto\nDefaultFacility local2\n");
  ASSERT_TRUE(agent.startUp());
  EXPECT_TRUE(passTexts().empty());  // followed from the tail: nothing old is sent
  appendFile(a, "Service start failed\n");
  appendFile(b, "not followed yet\n");
  EXPECT_EQ(passTexts(), Texts{"<147>a Service start failed"});  // local2 (18) * 8 + error (3)

  // The reload drops a's block and follows b from its tail start.
  writeConfig("LogFile " + b + "\nLogName b\nDefaultSeverity notice\n");
  agent.reloadConfiguration();
  appendFile(a, "a after reload\n");
  appendFile(b, "b after reload\n");
  EXPECT_EQ(passTexts(), Texts{"<13>b b after reload"});
}

TEST_F(LogFileAgentTest, ForegroundAgentFollowsAFile) {
  const std::string program = testsupport::copyProgram("QX-sysmsg", dir.path());
  const std::string log = dir.file("app.log");
  writeFile(log, "before the start\n");
  writeConfig("LogFile " + log +
              "\nLogName app\nDefaultFacility local2\nDefaultSeverity auto\n"
              "UseSeverity disabled\nMatchKeyWord noise\n"
              "UseSeverity critical\nMatchKeyWord panic\n"
              "UseFacility security\nMatchKeyWord login\n");

  platform::ProcessOptions opts;
  opts.stdoutPath = dir.file("stdout.txt");
  platform::ChildProcess child;
  ASSERT_TRUE(child.start({program, "-foreground"}, opts));
  std::string datagram;
  ASSERT_TRUE(receiver.receive(&datagram, 20000));
  EXPECT_EQ(datagram, std::string("<46>Vormetta Syslog Message Service startup. (Foreground operation.)") + '\0');

  appendFile(log, "Service start failed\nnoise to drop\nkernel panic\nlogin ok\n");
  Texts got;
  for (int i = 0; i < 3 && receiver.receive(&datagram, 20000); ++i) got.push_back(datagram);
  child.kill();
  EXPECT_EQ(withoutZero(got), (Texts{"<147>app Service start failed",  // local2, error from the word table
                                     "<146>app kernel panic",          // local2, critical by rule
                                     "<38>app login ok"}));            // security, info
}

}  // namespace
