/*
 * Drives a real agent pass by pass through the takeover of a new configuration file that another
 * program leaves beside the current one. Each test places or removes the lock and the new file,
 * runs passes, and then looks at the files, the loaded settings, the program log and the datagrams
 * that reached a local receiver. The agent must have started with the old configuration before the
 * handover check is installed.
 */
#include "agent/handover.h"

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

// The agent takes the clock and the console in its constructor, so both are declared before it:
// members are built in declaration order and destroyed in reverse.
class HandoverTest : public testsupport::TempDirTest {
 protected:
  HandoverTest() : agent(agent::agentFiles(dir.file("QX-sysmsg")), clock, console) {}
  void SetUp() override {
    writeFile(agent.files().configFile, config("old"));
    ASSERT_TRUE(agent.startUp());
    agent.setHandoffCheck(std::make_unique<agent::HandoverCheck>(agent.files().configFile, agent.output()));
  }
  // Only the prefix differs between two configurations, so it tells which one is loaded. The port
  // is the receiver's own, which brings the agent's messages back to the test.
  std::string config(const std::string& prefix) {
    return "DestinationAddress localhost\nDestinationPort " + std::to_string(receiver.port()) +
           "\nMessagePrefix " + prefix + "\n";
  }
  void pass() { agent.pass(agent::Agent::PassOrder::Service); }
  // Drains what has arrived and takes one closing NUL off each datagram, so that the texts compare
  // as plain strings.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (std::string d : receiver.drain(200)) {
      if (!d.empty() && d.back() == '\0') d.pop_back();
      out.push_back(d);
    }
    return out;
  }
  // Counts log lines that end with the text, whatever stands before it. The length test comes
  // first because the subtraction would wrap around on a shorter line.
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

// Two passes under the lock must change nothing. The pass after its removal installs and loads the
// new file, and one more pass shows that the notice and the log line are not repeated.
TEST_F(HandoverTest, TheLockHoldsTheFileBackUntilTheNextPassWithoutIt) {
  const agent::AgentFiles& f = agent.files();
  writeFile(f.handoffLock, "");
  writeFile(f.handoffNew, config("new"));
  pass();
  pass();
  EXPECT_EQ(readFile(f.configFile), config("old"));
  EXPECT_TRUE(platform::fileExists(f.handoffNew));
  EXPECT_EQ(agent.settings().messagePrefix, "old");

  platform::removeFile(f.handoffLock);
  pass();
  EXPECT_EQ(testsupport::splitLines(readFile(f.configFile)), testsupport::splitLines(config("new")));
  EXPECT_FALSE(platform::fileExists(f.handoffNew));
  EXPECT_FALSE(platform::fileExists(f.handoffLock));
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

// The agent must not remove a lock on its own when no new file lies beside it, nor announce a
// reload.
TEST_F(HandoverTest, ALockWithoutFileIsLeftAlone) {
  writeFile(agent.files().handoffLock, "");
  pass();
  EXPECT_TRUE(platform::fileExists(agent.files().handoffLock));
  EXPECT_TRUE(texts().empty());
}

}  // namespace
