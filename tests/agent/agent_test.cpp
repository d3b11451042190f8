#include "agent/agent.h"

#include <gtest/gtest.h>

#include "agent_fakes.h"
#include "platform/env.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

using testsupport::utcSeconds;

class AgentTest : public testsupport::TempDirTest {
 protected:
  AgentTest()
      : clock(utcSeconds(2026, 5, 1, 14, 5, 0)), agent(agent::agentFiles(dir.file("QX-sysmsg")), clock, console) {}
  void writeConfig(const std::string& body) {
    testsupport::writeFile(agent.files().configFile,
                           "DestinationAddress localhost\nDestinationPort " + std::to_string(receiver.port()) +
                               "\n" + body);
  }
  // The texts of the datagrams received, without their zero bytes.
  std::vector<std::string> texts() { return testsupport::datagramTexts(receiver.drain(200)); }

  testsupport::UdpReceiver receiver;
  testsupport::FakeClock clock;
  agenttest::RecordingConsole console;
  agent::Agent agent;
};

TEST_F(AgentTest, MarkerAtTheFirstPassAndEveryPeriodAfter) {
  writeConfig("MarkerMinutes 5\nMarkerMessage MARK %H:%M\n");
  ASSERT_TRUE(agent.startUp());
  // Every pass of this agent takes exactly its one-second pause.
  for (int i = 0; i < 601; ++i) agent.pass(agent::Agent::PassOrder::Service);
  EXPECT_EQ(texts(), (std::vector<std::string>{"<127>MARK 14:05", "<127>MARK 14:10", "<127>MARK 14:15"}));
}

TEST_F(AgentTest, MarkerChecksAtChosenTimes) {
  const struct {
    const char* what;
    int minutes;
    const char* message;
    std::vector<int> checkSeconds;  // since the first check
    std::vector<std::string> sent;
  } cases[] = {
      {"whole multiples only", 1, "M", {0, 59, 60, 61, 119, 121, 180}, {"<127>M", "<127>M", "<127>M"}},
      {"a missed second is not made up", 2, "M", {0, 119, 121, 240}, {"<127>M", "<127>M"}},
      {"marker off", 0, "M", {0, 60}, {}},
      {"empty message", 1, "", {0, 60}, {}},
      {"time format", 60, "at %Y-%m-%d %H:%M:%S%%", {0}, {"<127>at 2026-05-01 14:05:00%"}},
      {"unknown conversions stay as written", 60, "50% done %Q %H end %", {0}, {"<127>50% done %Q 14 end %"}},
  };
  for (const auto& c : cases) {
    testsupport::FakeClock fake(utcSeconds(2026, 5, 1, 14, 5, 0));
    agent::Agent a(agent::agentFiles(dir.file("marker")), fake, console);
    testsupport::writeFile(a.files().configFile, "DestinationAddress localhost\nDestinationPort " +
                                                     std::to_string(receiver.port()) + "\nMarkerMinutes " +
                                                     std::to_string(c.minutes) + "\nMarkerMessage " + c.message +
                                                     "\nDeduplicate 0\n");
    ASSERT_TRUE(a.startUp());
    const std::int64_t start = fake.now();
    for (int s : c.checkSeconds) {
      fake.set(start + s);
      a.markerCheck();
    }
    EXPECT_EQ(texts(), c.sent) << c.what;
  }
}

TEST_F(AgentTest, MarkerExpandsEnvironmentReferencesFirst) {
  ASSERT_TRUE(platform::setEnv("VM_AGENT_TEST_MARK", "node-%H"));
  writeConfig("MarkerMinutes 1\nMarkerMessage %VM_AGENT_TEST_MARK% up\n");
  ASSERT_TRUE(agent.startUp());
  agent.markerCheck();
  EXPECT_EQ(texts(), std::vector<std::string>{"<127>node-14 up"});
}

// Records each call of the polled parts together with how many pauses the
// clock has seen, so the order of the steps is visible.
struct CallLog {
  testsupport::FakeClock* clock;
  std::vector<std::string> calls;
  void add(const std::string& what) { calls.push_back(what + "@" + std::to_string(clock->sleeps.size())); }
};

class FakeSource : public agent::MessageSource {
 public:
  FakeSource(CallLog& log, std::string name, agent::AgentConfig& config)
      : log_(log), name_(std::move(name)), config_(config) {}
  void open() override { log_.add(name_ + ".open"); }
  void pass() override { log_.add(name_ + ".pass"); }
  void reload() override { log_.add(name_ + ".reload:" + std::to_string(config_.directives.size())); }
  void close() override { log_.add(name_ + ".close"); }
  bool backlog() const override { return behind; }
  bool behind = false;

 private:
  CallLog& log_;
  std::string name_;
  agent::AgentConfig& config_;
};

class FakeHandover : public agent::HandoverCheck {
 public:
  FakeHandover(CallLog& log, bool* handedOver) : log_(log), handedOver_(handedOver) {}
  bool installHandedOverConfiguration() override {
    log_.add("handover");
    bool r = *handedOver_;
    *handedOver_ = false;
    return r;
  }

 private:
  CallLog& log_;
  bool* handedOver_;
};

class FakeRemote : public agent::RemotePort {
 public:
  explicit FakeRemote(CallLog& log) : log_(log) {}
  void serveOnce() override { log_.add("remote"); }

 private:
  CallLog& log_;
};

class AgentPassTest : public AgentTest {
 protected:
  AgentPassTest() {
    log.clock = &clock;
    auto eventLogSource = std::make_unique<FakeSource>(log, "eventlog", agent.config());
    eventLogs = eventLogSource.get();
    agent.addSource(std::move(eventLogSource));
    agent.addSource(std::make_unique<FakeSource>(log, "logfile", agent.config()));
    agent.setHandoverCheck(std::make_unique<FakeHandover>(log, &handedOver));
    agent.setRemotePort(std::make_unique<FakeRemote>(log));
  }
  CallLog log;
  bool handedOver = false;
  FakeSource* eventLogs = nullptr;
};

// The pause between passes is left out only while a source is behind and a
// message rate paces the sending; the marker still comes once in its second.
TEST_F(AgentPassTest, NoPauseWhileBehindAtAMessageRate) {
  const struct {
    const char* rate;  // MessageRate line, or empty
    bool behind;
    std::vector<int> sleeps;  // of three passes, the marker's message delay among them
  } cases[] = {
      {"", true, {1000, 10, 1000, 1000}},
      {"MessageRate 0\n", true, {1000, 10, 1000, 1000}},
      {"MessageRate 500\n", false, {1000, 1000, 1000}},
      {"MessageRate 500\n", true, {}},
  };
  for (const auto& c : cases) {
    writeConfig(std::string(c.rate) + "MarkerMinutes 1\nMarkerMessage M\nDeduplicate 0\n");
    testsupport::FakeClock fake(utcSeconds(2026, 5, 1, 14, 5, 0));
    agent::Agent a(agent::agentFiles(dir.file("QX-sysmsg")), fake, console);
    CallLog calls{&fake, {}};
    auto source = std::make_unique<FakeSource>(calls, "eventlog", a.config());
    source->behind = c.behind;
    a.addSource(std::move(source));
    ASSERT_TRUE(a.startUp());
    for (int i = 0; i < 3; ++i) a.pass(agent::Agent::PassOrder::Service);
    EXPECT_EQ(fake.sleeps, c.sleeps) << c.rate << c.behind;
    // The first check sends the marker; three passes within that second
    // send it once, not three times.
    EXPECT_EQ(texts(), std::vector<std::string>{"<127>M"}) << c.rate << c.behind;
  }
}

TEST_F(AgentPassTest, ServiceAndForegroundOrders) {
  writeConfig("");
  ASSERT_TRUE(agent.startUp());
  agent.pass(agent::Agent::PassOrder::Service);
  agent.pass(agent::Agent::PassOrder::Foreground);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"eventlog.open@0", "logfile.open@0",
                                                 // service: sources, hand-over, pause, remote port
                                                 "eventlog.pass@0", "logfile.pass@0", "handover@0", "remote@1",
                                                 // foreground: pause, remote port, sources, hand-over
                                                 "remote@2", "eventlog.pass@2", "logfile.pass@2", "handover@2"}));
  EXPECT_EQ(clock.sleeps, (std::vector<int>{1000, 1000}));
  agent.closeSources();
  EXPECT_EQ(log.calls.back(), "logfile.close@2");
}

TEST_F(AgentPassTest, HandedOverConfigurationIsReloaded) {
  writeConfig("MessagePrefix first\nMarkerMinutes 1\nMarkerMessage M\nEventLog System\nEventLog Security\n");
  ASSERT_TRUE(agent.startUp());
  agent.pass(agent::Agent::PassOrder::Service);  // marker base time, first marker: two sleeps
  EXPECT_EQ(texts(), std::vector<std::string>{"<127>first M"});

  // The new file names another port and drops the prefix line.
  testsupport::UdpReceiver elsewhere;
  testsupport::writeFile(agent.files().configFile, "DestinationAddress localhost\nDestinationPort " +
                                                       std::to_string(elsewhere.port()) +
                                                       "\nMarkerMinutes 1\nMarkerMessage N\nEventLog System\n");
  log.calls.clear();
  handedOver = true;
  for (int i = 0; i < 60; ++i) agent.pass(agent::Agent::PassOrder::Service);
  // The directive list was emptied and read again before the sources reloaded.
  ASSERT_GE(log.calls.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(log.calls.begin(), log.calls.begin() + 5),
            (std::vector<std::string>{"eventlog.pass@2", "logfile.pass@2", "handover@2", "eventlog.reload:1@2",
                                      "logfile.reload:1@2"}));
  EXPECT_EQ(agent.config().directives.size(), 1u);
  // The socket keeps its destination, the prefix survives, and the marker
  // keeps its base time: the next marker is a minute after the first.
  EXPECT_EQ(texts(), std::vector<std::string>{"<127>first N"});
  EXPECT_TRUE(elsewhere.drain(100).empty());
  EXPECT_FALSE(agent.exitRequested());
}

TEST_F(AgentPassTest, ReloadWithoutTheFileEndsTheProcess) {
  writeConfig("");
  ASSERT_TRUE(agent.startUp());
  ASSERT_TRUE(platform::removeFile(agent.files().configFile));
  handedOver = true;
  agent.pass(agent::Agent::PassOrder::Service);
  EXPECT_TRUE(agent.exitRequested());
  EXPECT_EQ(agent.exitCode(), 1);
  EXPECT_EQ(console.text(), "ERROR: Cannot open program config file '" + agent.files().configFile + "'\n");
  // Nothing after the failed read runs.
  EXPECT_EQ(log.calls.back(), "handover@0");
}

TEST_F(AgentTest, StartUpWithoutFile) {
  EXPECT_FALSE(agent.startUp());
  EXPECT_TRUE(agent.exitRequested());
  EXPECT_EQ(agent.exitCode(), 1);
}

}  // namespace
