#include "agent/remote/local_handover.h"

#include <gtest/gtest.h>

#include "agent/agent.h"
#include "agent_fakes.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

const char kReconfigured[] =
    "Vormetta Syslog Service reconfigured at local address. Process will now resume execution with the new "
    "configuration parameters.";

class HandoverTest : public testsupport::TempDirTest {
 protected:
  HandoverTest() : agent(agent::agentFiles(dir.file("QX-sysmsg")), clock, console) {}
  void SetUp() override {
    writeFile(agent.files().configFile, config("old"));
    ASSERT_TRUE(agent.startUp());
    agent.setHandoverCheck(std::make_unique<agent::LocalHandover>(agent.files().configFile, agent.output()));
  }
  std::string config(const std::string& prefix) {
    return "DestinationAddress localhost\nDestinationPort " + std::to_string(receiver.port()) +
           "\nMessagePrefix " + prefix + "\n";
  }
  void pass() { agent.pass(agent::Agent::PassOrder::Service); }
  std::vector<std::string> texts() { return testsupport::datagramTexts(receiver.drain(200)); }
  int logCount(const std::string& text) {
    int n = 0;
    for (const std::string& line : testsupport::splitLines(readFile(agent.files().programLog))) {
      if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) ++n;
    }
    return n;
  }

  testsupport::UdpReceiver receiver;
  testsupport::FakeClock clock;
  agenttest::RecordingConsole console;
  agent::Agent agent;
};

TEST_F(HandoverTest, TheLockHoldsTheFileBackUntilTheNextPassWithoutIt) {
  const agent::AgentFiles& f = agent.files();
  writeFile(f.handoverLock, "");
  writeFile(f.handedOverFile, config("new"));
  pass();
  pass();
  EXPECT_EQ(readFile(f.configFile), config("old"));
  EXPECT_TRUE(platform::fileExists(f.handedOverFile));
  EXPECT_EQ(agent.settings().messagePrefix, "old");

  platform::removeFile(f.handoverLock);
  pass();
  EXPECT_EQ(testsupport::splitLines(readFile(f.configFile)), testsupport::splitLines(config("new")));
  EXPECT_FALSE(platform::fileExists(f.handedOverFile));
  EXPECT_FALSE(platform::fileExists(f.handoverLock));
  EXPECT_EQ(agent.settings().messagePrefix, "new");
  pass();
  // Sent once, after the reload: it already carries the new prefix.
  EXPECT_EQ(texts(), std::vector<std::string>{std::string("<45>new ") + kReconfigured});
  EXPECT_EQ(logCount("Configuration file locally modified."), 1);
}

TEST_F(HandoverTest, NothingHandedOverNothingHappens) {
  pass();
  EXPECT_TRUE(texts().empty());
  EXPECT_EQ(logCount("Configuration file locally modified."), 0);
  EXPECT_EQ(readFile(agent.files().configFile), config("old"));
}

TEST_F(HandoverTest, ALockWithoutFileIsLeftAlone) {
  writeFile(agent.files().handoverLock, "");
  pass();
  EXPECT_TRUE(platform::fileExists(agent.files().handoverLock));
  EXPECT_TRUE(texts().empty());
}

// A write that fails midway (a full disk) while the handed-over file is
// copied: the configuration stays whole and the file is taken at a later
// pass, once writing works again.
TEST_F(HandoverTest, AWriteFailingMidwayLeavesTheConfigurationWhole) {
  const agent::AgentFiles& f = agent.files();
  const std::string before = readFile(f.configFile);
  const std::string handed = config("new") + "#" + std::string(200000, 'x') + "\n";
  writeFile(f.handedOverFile, handed);
  {
    testsupport::FailingWrites fault(100000);
    pass();
  }
  EXPECT_EQ(readFile(f.configFile), before);
  EXPECT_EQ(agent.settings().messagePrefix, "old");
  EXPECT_TRUE(platform::fileExists(f.handedOverFile));
  EXPECT_FALSE(platform::fileExists(f.configFile + "_part"));
  EXPECT_EQ(logCount("Configuration file locally modified."), 0);

  pass();
  EXPECT_EQ(testsupport::splitLines(readFile(f.configFile)), testsupport::splitLines(handed));
  EXPECT_EQ(agent.settings().messagePrefix, "new");
}

// A folder under the handed-over name is no configuration: it is left
// alone, the configuration and its reload stay as they were, and one
// program-log line says so while it stays.
TEST_F(HandoverTest, TheHandedOverFileIsTakenByteForByte) {
  const agent::AgentFiles& f = agent.files();
  // A Ctrl-Z byte is line content, and a line may end in CR LF or LF alone.
  const std::string handed = config("new") + "MatchKeyWord a\x1a b\r\nMessagePrefix last\n";
  writeFile(f.handedOverFile, handed);
  pass();
  EXPECT_EQ(readFile(f.configFile), handed);
  EXPECT_FALSE(platform::fileExists(f.handedOverFile));
}

TEST_F(HandoverTest, AFolderUnderTheHandedOverNameIsLeftAlone) {
  const agent::AgentFiles& f = agent.files();
  const std::string before = readFile(f.configFile);
  ASSERT_TRUE(platform::makeDirectory(f.handedOverFile));
  for (int i = 0; i < 3; ++i) pass();
  EXPECT_EQ(readFile(f.configFile), before);
  EXPECT_TRUE(texts().empty());
  EXPECT_EQ(logCount("Handed-over configuration is not a regular file, left alone: " + f.handedOverFile), 1);
  EXPECT_EQ(logCount("Configuration file locally modified."), 0);
}

}  // namespace
