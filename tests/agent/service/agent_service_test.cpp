// The agent's service main, status reports and stop control with a fake
// frame: what is reported, sent and logged, in which order, and that the
// shutdown waits for the pass in which the stop control arrived.
#include "agent/service/agent_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <cstdio>
#include <memory>

#include "agent_fakes.h"
#include "fake_service_manager.h"
#include "test_support.h"

namespace {

using platform::ServiceState;

// One timeline for everything the test watches. The agent runs with
// LogLocal on, so every datagram it sends is also a program-log line,
// written before the send returns: those lines that are new go into the
// timeline first, so each event stands after the datagrams sent before it.
struct Timeline {
  std::vector<std::string> events;
  std::string programLogPath;
  std::size_t logLinesSeen = 0;
  void add(const std::string& event) {
    std::vector<std::string> lines = testsupport::splitLines(testsupport::readFile(programLogPath));
    for (; logLinesSeen < lines.size(); ++logLinesSeen) {
      const std::string& line = lines[logLinesSeen];
      if (line.find(" : <") != std::string::npos) events.push_back("datagram " + line.substr(line.find('<')));
    }
    events.push_back(event);
  }
};

std::string stateName(ServiceState s) {
  switch (s) {
    case ServiceState::StartPending:
      return "start pending";
    case ServiceState::Running:
      return "running";
    case ServiceState::StopPending:
      return "stop pending";
    case ServiceState::Stopped:
      return "stopped";
    default:
      return "other";
  }
}

class TimelineFrame : public servicetest::FakeServiceFrame {
 public:
  explicit TimelineFrame(Timeline& t) : timeline(t) {}
  bool setStatus(const platform::ServiceStatus& status) override {
    bool ok = FakeServiceFrame::setStatus(status);
    timeline.add(std::string(ok ? "report " : "refused report ") + stateName(status.state));
    return ok;
  }
  Timeline& timeline;
};

// A source that records its calls and, in a chosen pass, runs a hook (the
// stop control arriving while the pass is under way).
class TimelineSource : public agent::MessageSource {
 public:
  TimelineSource(Timeline& t, int hookPass, std::function<void()> hook)
      : timeline_(t), hookPass_(hookPass), hook_(std::move(hook)) {}
  void open() override { timeline_.add("open sources"); }
  void pass() override {
    ++passes_;
    timeline_.add("pass " + std::to_string(passes_) + " begins");
    if (passes_ == hookPass_ && hook_) hook_();
    timeline_.add("pass " + std::to_string(passes_) + " ends");
  }
  void reload() override {}
  void close() override { timeline_.add("close sources"); }

 private:
  Timeline& timeline_;
  int passes_ = 0;
  int hookPass_;
  std::function<void()> hook_;
};

class AgentServiceTest : public testsupport::TempDirTest {
 protected:
  AgentServiceTest() : frame(timeline), agent(agent::agentFiles(dir.file("QX-sysmsg")), clock, console) {
    timeline.programLogPath = dir.file("QX-sysmsg.log");
    testsupport::writeFile(dir.file("QX-sysmsg.cnf"), "DestinationAddress localhost\nDestinationPort " +
                                                          std::to_string(receiver.port()) + "\nLogLocal TRUE\n");
  }
  // The stop control arrives during pass `stopPass`, with code `code`.
  void stopDuringPass(int stopPass, unsigned long code = platform::kServiceControlStop) {
    agent.addSource(std::make_unique<TimelineSource>(timeline, stopPass, [this, code] {
      agent::AgentService* target = controlled ? controlled : service.get();
      target->control(code);
      // A guard for the case that the control is not acted on.
      if (code != platform::kServiceControlStop) target->control(platform::kServiceControlStop);
    }));
  }
  std::vector<std::string> programLog() {
    std::vector<std::string> lines;
    for (const std::string& line : testsupport::splitLines(testsupport::readFile(dir.file("QX-sysmsg.log")))) {
      lines.push_back(line.size() > 22 ? line.substr(22) : line);
    }
    return lines;
  }

  testsupport::UdpReceiver receiver;
  Timeline timeline;
  TimelineFrame frame;
  testsupport::FakeClock clock;
  agenttest::RecordingConsole console;
  agent::Agent agent;
  std::vector<int> exits;
  std::unique_ptr<agent::AgentService> service =
      std::make_unique<agent::AgentService>(agent, frame, [this](int code) { exits.push_back(code); });
  // The service the stop control goes to, when not `service`.
  agent::AgentService* controlled = nullptr;
};

TEST_F(AgentServiceTest, StartsRunsAndStopsAfterThePassInWhichTheStopArrived) {
  stopDuringPass(2);
  service->serviceMain();

  EXPECT_EQ(timeline.events, (std::vector<std::string>{
                                 "open sources",
                                 "report start pending",
                                 "report running",
                                 "datagram <46>Vormetta Syslog Message Service startup.",
                                 "pass 1 begins",
                                 "pass 1 ends",
                                 "pass 2 begins",
                                 "report stop pending",
                                 "pass 2 ends",
                                 "close sources",
                                 "datagram <46>Vormetta Syslog Message Service shutdown.",
                                 "report stopped",
                             }));
  EXPECT_TRUE(service->stopFlag());
  EXPECT_TRUE(exits.empty()) << "a stopped service returns to the dispatcher";
  EXPECT_TRUE(frame.streamsClosed);
  EXPECT_EQ(programLog(), (std::vector<std::string>{
                              "<46>Vormetta Syslog Message Service startup.",
                              "Beginning main loop.",
                              "Service controlled stop ordered...",
                              "System shutdown.",
                              "<46>Vormetta Syslog Message Service shutdown.",
                          }));
  // And the datagrams themselves went out.
  std::vector<std::string> sent = receiver.drain(1000);
  EXPECT_EQ(sent, (std::vector<std::string>{std::string("<46>Vormetta Syslog Message Service startup.") + '\0',
                                            std::string("<46>Vormetta Syslog Message Service shutdown.") + '\0'}));

  ASSERT_EQ(frame.reports.size(), 4u);
  EXPECT_EQ(frame.reports[0].waitHint, 3000u);
  EXPECT_EQ(frame.reports[0].controlsAccepted, 0u);
  EXPECT_EQ(frame.reports[0].checkpoint, 1u);
  EXPECT_EQ(frame.reports[2].checkpoint, 2u);
  EXPECT_EQ(frame.reports[2].waitHint, 0u);
  EXPECT_EQ(frame.reports[3].win32ExitCode, 0u);
  // Two pauses of the passes, then the second after the shutdown message.
  ASSERT_GE(clock.sleeps.size(), 2u);
  EXPECT_EQ(clock.sleeps.back(), 1000);
}

TEST_F(AgentServiceTest, OtherControlsAreAnsweredWithoutAReport) {
  stopDuringPass(1, 4);  // interrogate, then the stop
  service->serviceMain();
  std::vector<std::string> reports;
  for (const auto& r : frame.reports) reports.push_back(stateName(r.state));
  EXPECT_EQ(reports, (std::vector<std::string>{"start pending", "running", "stop pending", "stopped"}));
}

TEST_F(AgentServiceTest, RefusedStartPendingReportStopsOnFailureAndRunsOn) {
  frame.statusFails = true;
  stopDuringPass(1);
  service->serviceMain();
  std::vector<std::string> refused;
  for (const auto& e : timeline.events) {
    if (e.rfind("refused report ", 0) == 0) refused.push_back(e.substr(15));
  }
  // Start pending refused, then the stopped-on-failure report, then the
  // rest as usual.
  EXPECT_EQ(refused, (std::vector<std::string>{"start pending", "stopped", "running", "stop pending", "stopped"}));
  std::size_t errors = 0;
  for (const auto& line : programLog()) errors += line == "SetServiceStatus failed.";
  EXPECT_EQ(errors, 5u);
  EXPECT_NE(std::find(timeline.events.begin(), timeline.events.end(),
                      "datagram <46>Vormetta Syslog Message Service startup."),
            timeline.events.end());
  EXPECT_TRUE(service->stopFlag());
}

TEST_F(AgentServiceTest, WithoutAHandlerThereIsNoStoppedOnFailureReport) {
  frame.handlerFails = true;
  agent.addSource(std::make_unique<TimelineSource>(timeline, 1, [this] { service->control(1); }));
  service->serviceMain();
  std::vector<std::string> refused;
  for (const auto& e : timeline.events) {
    if (e.rfind("refused report ", 0) == 0) refused.push_back(e.substr(15));
  }
  EXPECT_EQ(refused, (std::vector<std::string>{"start pending", "running", "stop pending", "stopped"}));
}

TEST_F(AgentServiceTest, MissingConfigurationEndsTheProcessWithExitCode1) {
  std::remove(dir.file("QX-sysmsg.cnf").c_str());
  service->serviceMain();
  EXPECT_EQ(exits, std::vector<int>{1});
  EXPECT_TRUE(frame.reports.empty());
}

// A clock whose first sleep holds its thread until released.
class GateClock : public testsupport::FakeClock {
 public:
  void sleepMs(int ms) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!gated_) {
      gated_ = true;
      sleeping_ = true;
      cv_.notify_all();
      cv_.wait(lock, [this] { return released_; });
    }
    FakeClock::sleepMs(ms);
  }
  void waitUntilSleeping() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return sleeping_; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool gated_ = false, sleeping_ = false, released_ = false;
};

TEST_F(AgentServiceTest, StopControlIsNotHeldUpByAMessageDelay) {
  GateClock gate;
  agent::Agent delayed(agent::agentFiles(dir.file("QX-sysmsg")), gate, console);
  servicetest::FakeServiceFrame plainFrame;
  plainFrame.handler = [](unsigned long) {};
  agent::AgentService delayedService(delayed, plainFrame, [](int) {});
  std::thread sender([&] { delayed.output().send("user", "info", "a message whose delay is under way"); });
  gate.waitUntilSleeping();
  auto control = std::async(std::launch::async, [&] { delayedService.control(platform::kServiceControlStop); });
  bool done = control.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  gate.release();
  sender.join();
  control.wait();
  EXPECT_TRUE(done) << "the stop control waited for the sender's message delay";
  ASSERT_EQ(plainFrame.reports.size(), 1u);
  EXPECT_EQ(plainFrame.reports[0].state, ServiceState::StopPending);
}

TEST_F(AgentServiceTest, ServiceRunEndsTheProcessWhenTheDispatcherEndsWithoutAStop) {
  // The manager ends the dispatcher although the service main still runs
  // (here: never ran): the process is ended rather than torn down.
  class EndingFrame : public servicetest::FakeServiceFrame {
   public:
    bool runDispatcher(const std::string&, std::function<void()>) override { return true; }
  } endingFrame;
  agent::AgentService ended(agent, endingFrame, [this](int code) { exits.push_back(code); });
  EXPECT_EQ(ended.run(), 0);
  EXPECT_EQ(exits, std::vector<int>{0});

  // A normal stop: the service main has returned, nothing is forced.
  exits.clear();
  stopDuringPass(1);
  agent::AgentService stopped(agent, frame, [this](int code) { exits.push_back(code); });
  controlled = &stopped;
  EXPECT_EQ(stopped.run(), 0);
  EXPECT_TRUE(stopped.stopFlag());
  EXPECT_TRUE(exits.empty());
}

TEST_F(AgentServiceTest, ServiceRunFromAConsolePrintsTheBannerAndTheDispatcherFailure) {
  class ConsoleStartFrame : public servicetest::FakeServiceFrame {
   public:
    bool runDispatcher(const std::string&, std::function<void()>) override { return false; }
  } consoleFrame;
  agent::AgentService fromConsole(agent, consoleFrame);
  EXPECT_EQ(fromConsole.run(), 0);
  EXPECT_EQ(console.text(),
            "\nThe Vormetta Syslog Message Service is running.\n"
            "Type \"QX-sysmsg ?\" for help on program arguments...\n"
            "CTRL+C to end execution.\n\n"
            "ERROR: dispatch_service failed.\n");
}

}  // namespace
