// The event log monitor inside the agent: opened by the start-up, read by
// every pass, closed and opened again by the configuration reload (which
// also takes the new EventLog blocks), closed with the sources.
#include "agent/eventlog/event_log_source.h"

#include <gtest/gtest.h>

#include <memory>

#include "agent_fakes.h"
#include "eventlog_world.h"

namespace {

class EventLogSourceTest : public eventlogtest::HostWorldTest {
 protected:
  void SetUp() override {
    HostWorldTest::SetUp();
    for (const char* log : {"Application", "Security", "System"}) {
      addLog(log);
      write(log, "Src", 1, 4, {"before"});
    }
  }
  void configure(const std::string& log) {
    testsupport::writeFile(dir.file("QX-sysmsg.cnf"), "DestinationAddress localhost\nDestinationPort " +
                                                          std::to_string(receiver.port()) +
                                                          "\nDeduplicate 0\nEventLog " + log +
                                                          "\nDefaultFacility user\nDefaultSeverity info\n");
  }
  std::vector<std::string> received() { return receiver.drain(200); }

  testsupport::UdpReceiver receiver;
  testsupport::FakeClock clock;
  agenttest::RecordingConsole console;
};

TEST_F(EventLogSourceTest, StartUpPassReloadAndClose) {
  configure("Application");
  agent::Agent agent(agent::agentFiles(dir.file("QX-sysmsg")), clock, console);
  auto owned = std::make_unique<agent::EventLogSource>(agent);
  agent::EventLogSource& source = *owned;
  agent.addSource(std::move(owned));
  ASSERT_TRUE(agent.startUp());

  write("Application", "Src", 1, 4, {"one"});
  agent.pass(agent::Agent::PassOrder::Service);
  EXPECT_EQ(std::vector<std::string>{std::string("<14>Application 1: Src: one ") + '\0'}, received());

  // The reload follows System instead; what was written before it is not sent.
  configure("System");
  write("Application", "Src", 1, 4, {"two"});
  write("System", "Src", 1, 4, {"sys-before"});
  clock.sleeps.clear();
  agent.reloadConfiguration();
  EXPECT_EQ(std::vector<int>{500}, clock.sleeps);
  write("System", "Src", 1, 4, {"three"});
  write("Application", "Src", 1, 4, {"four"});
  agent.pass(agent::Agent::PassOrder::Service);
  EXPECT_EQ(std::vector<std::string>{std::string("<14>System 1: Src: three ") + '\0'}, received());

  agent.closeSources();
  for (const agent::EventLogEntry& e : source.monitor().table()) EXPECT_EQ(nullptr, e.handle);
}

}  // namespace
