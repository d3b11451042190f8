// QX-sysmsg's service commands and service frame, run as the real program:
// under Wine's Service Control Manager on win32, natively where there is
// no manager.
#include <gtest/gtest.h>

#include <regex>

#include "agent_process.h"
#include "platform/service.h"
#include "service_process.h"
#include "test_support.h"

namespace {

using platform::ServiceStartType;
using platform::ServiceState;

// The tests open the service in the manager by kName, while the program's printed lines use D. D
// goes unescaped into the regular expressions below, so it must stay free of characters that have
// a meaning there.
const std::string kName = "Vormetta Message";
const std::string D = "Vormetta Syslog Message Service";
// The priority 46 is facility 5 times 8 plus severity 6.
const std::string kStartupDatagram = testsupport::agentDatagram(46, testsupport::kServiceStartupText);
// The closing zero byte is part of the datagram. It is appended as a char because a std::string
// built from a literal ends at the first zero.
const std::string kShutdownDatagram = std::string("<46>Vormetta Syslog Message Service shutdown.") + '\0';

class AgentServiceProcessTest : public servicetest::ServiceProgramTest {
 protected:
  AgentServiceProcessTest() : ServiceProgramTest(kName, "QX-sysmsg") {}
  // The receiver is a member, so it exists before SetUp runs and its port can go into the
  // configuration that the program started by a test will read.
  void SetUp() override {
    ServiceProgramTest::SetUp();
    testsupport::writeFile(dir.file("QX-sysmsg.cnf"), "DestinationAddress localhost\nDestinationPort " +
                                                          std::to_string(receiver.port()) + "\n");
  }
  // Reads the file afresh at each call, so it can be polled while the service writes. The stamp
  // takes 10 characters for the date, 1 space, 8 for the time and 3 for " : ", which makes 22; a
  // line no longer than that is returned whole.
  std::vector<std::string> programLog() {
    std::vector<std::string> lines;
    for (const std::string& line : testsupport::splitLines(testsupport::readFile(dir.file("QX-sysmsg.log")))) {
      // "YYYY/MM/DD HH:MM:SS : text"
      lines.push_back(line.size() > 22 ? line.substr(22) : line);
    }
    return lines;
  }
  ServiceStartType startType() {
    ServiceStartType t = ServiceStartType::Disabled;
    EXPECT_TRUE(servicetest::serviceStartType(kName, &t));
    return t;
  }
  // Paused is a state no test here waits for, so a failed query cannot pass for Running or
  // Stopped. Inside waitFor, one failed query fails the test even if a later poll succeeds.
  ServiceState state() {
    ServiceState s = ServiceState::Paused;
    EXPECT_TRUE(servicetest::serviceState(kName, &s));
    return s;
  }

  testsupport::UdpReceiver receiver;
};

#ifdef _WIN32

TEST_F(AgentServiceProcessTest, InstallThenInstallAgainModifiesBackToOnDemand) {
  EXPECT_EQ(run({"-install"}), D + " installed.\n");
  EXPECT_EQ(startType(), ServiceStartType::OnDemand);
  // Moves the start type away from on demand first, so that the second -install has something to
  // reset.
  EXPECT_EQ(run({"-mode", "auto"}), D + " modified.\n");
  EXPECT_EQ(startType(), ServiceStartType::Automatic);
  EXPECT_EQ(run({"-install"}), "Modifying existing service...\n" + D + " modified.\n");
  EXPECT_EQ(startType(), ServiceStartType::OnDemand);
  EXPECT_EQ(run({"-permit"}), "Windows Service Manager Available.\n");
}

// The cases run in order on one installed service, each starting from the type the last one left.
// "x" therefore expects Automatic, set by "aXYZ": a refused value changes nothing.
TEST_F(AgentServiceProcessTest, ModeByFirstLetter) {
  ASSERT_EQ(run({"-install"}), D + " installed.\n");
  const struct {
    const char* value;
    std::string text;
    ServiceStartType startType;
  } cases[] = {
      {"Automatic", D + " modified.\n", ServiceStartType::Automatic},
      {"manual", D + " modified.\n", ServiceStartType::OnDemand},
      {"a", D + " modified.\n", ServiceStartType::Automatic},
      {"disable", D + " modified.\n", ServiceStartType::Disabled},
      {"aXYZ", D + " modified.\n", ServiceStartType::Automatic},
      {"x", "Invalid service 'start type' specified.\n", ServiceStartType::Automatic},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run({"-mode", c.value}), c.text) << c.value;
    EXPECT_EQ(startType(), c.startType) << c.value;
  }
}

TEST_F(AgentServiceProcessTest, StartSendsStartupAndStopGivesStopPendingShutdownStopped) {
  ASSERT_EQ(run({"-install"}), D + " installed.\n");
  EXPECT_EQ(run({"-start"}), D + " service started.\n");
  std::string datagram;
  ASSERT_TRUE(receiver.receive(&datagram, 15000));
  EXPECT_EQ(datagram, kStartupDatagram);
  // The startup datagram does not prove that the manager already reports Running, so the state is
  // polled before the stop control is sent.
  ASSERT_TRUE(servicetest::waitFor([&] { return state() == ServiceState::Running; }));

  // The stop control, sent by the test itself so that it can watch the
  // order: stop pending, then the shutdown datagram, then stopped.
  platform::ServiceManager& m = platform::systemServiceManager();
  platform::ServiceManager::Handle manager = m.openManager();
  ASSERT_NE(manager, 0u);
  platform::ServiceManager::Handle service = m.openService(manager, kName);
  ASSERT_NE(service, 0u);
  platform::ServiceStatus status;
  ASSERT_TRUE(m.stopService(service, &status));
  EXPECT_EQ(status.state, ServiceState::StopPending);
  ASSERT_TRUE(receiver.receive(&datagram, 15000));
  EXPECT_EQ(datagram, kShutdownDatagram);
  // One second passes between the shutdown message and the stopped report.
  EXPECT_EQ(state(), ServiceState::StopPending);
  EXPECT_TRUE(servicetest::waitFor([&] { return state() == ServiceState::Stopped; }));
  m.close(service);
  m.close(manager);

  std::vector<std::string> log = programLog();
  // Checked before indexing. The first line holds a build date that varies, so it is compared by
  // its beginning and the other four in full.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].rfind("QX-Sysmsg - Build Date: ", 0), 0u) << log[0];
  EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.end()),
            (std::vector<std::string>{"System startup.", "Beginning main loop.", "Service controlled stop ordered...",
                                      "System shutdown."}));
  // Must come after the log has been read, because this run starts the log file anew.
  EXPECT_EQ(run({"-stop"}), D + " service is already stopped.\n");
}

TEST_F(AgentServiceProcessTest, StopCommandPrintsDotsAndEveryStartRewritesTheLog) {
  ASSERT_EQ(run({"-install"}), D + " installed.\n");
  ASSERT_EQ(run({"-start"}), D + " service started.\n");
  std::string datagram;
  ASSERT_TRUE(receiver.receive(&datagram, 15000));
  // The third line is "Beginning main loop.", so the service has written its start lines before
  // -stop begins a new log; a late one would otherwise land among the lines checked below.
  ASSERT_TRUE(servicetest::waitFor([&] { return programLog().size() >= 3; }));

  std::string stopped = run({"-stop"});
  // The pattern takes two or more dots, since their number is not fixed.
  EXPECT_TRUE(std::regex_match(stopped, std::regex("Stopping " + D + "\\.\\.+\n" + D + " service is stopped\\.\n")))
      << stopped;
  ASSERT_TRUE(receiver.receive(&datagram, 5000));
  EXPECT_EQ(datagram, kShutdownDatagram);
  // The -stop run began the log anew: its two lines, then the service's
  // own lines from the stop.
  std::vector<std::string> log = programLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].rfind("QX-Sysmsg - Build Date: ", 0), 0u);
  EXPECT_EQ(log[1], "System startup.");

  EXPECT_EQ(run({"-stop"}), D + " service is already stopped.\n");
  // With no service running to add lines, the log holds just the two from this -stop run.
  EXPECT_EQ(programLog().size(), 2u);
}

TEST_F(AgentServiceProcessTest, RemoveOfRunningAndOfStoppedService) {
  ASSERT_EQ(run({"-install"}), D + " installed.\n");
  ASSERT_EQ(run({"-start"}), D + " service started.\n");
  std::string datagram;
  ASSERT_TRUE(receiver.receive(&datagram, 15000));
  std::string removed = run({"-remove"});
  // A running service is first modified, then stopped, then removed. The stopped one further down
  // goes through the same steps without the two stop lines.
  EXPECT_TRUE(std::regex_match(removed, std::regex(D + " modified\\.\nStopping " + D + "\\.\\.+\nService " + D +
                                                   " stopped\\.\n" + D + " removed\\.\n")))
      << removed;
  ASSERT_TRUE(receiver.receive(&datagram, 5000));
  EXPECT_EQ(datagram, kShutdownDatagram);

  // The plain "installed" answer, without "Modifying existing service...", shows that the removal
  // really took the service away.
  ASSERT_EQ(run({"-install"}), D + " installed.\n");
  EXPECT_EQ(run({"-remove"}), D + " modified.\n" + D + " removed.\n");
  std::string gone = run({"-remove"});
  // Mode's and Remove's own attempt; the text is the system's.
  EXPECT_TRUE(std::regex_match(gone, std::regex("(OpenService failed - [^\n]+ \\(0x424\\)\n){2}"))) << gone;
}

#else

// -remove prints the failure twice, once for its mode change and once for the removal itself.
// "-mode x" is refused for its value before the manager is tried, so the manager failure does not
// appear. "/INSTALL" shows that a slash and capitals work like "-install".
TEST_F(AgentServiceProcessTest, SwitchesPrintTheManagerFailureAndExitZero) {
  const std::string failed = "OpenSCManager failed - There is no Service Control Manager on this system. (0x26)\n";
  const struct {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{"-install"}, failed},
      {{"-remove"}, failed + failed},
      {{"-start"}, failed},
      {{"-stop"}, failed},
      {{"-permit"}, failed},
      {{"-mode", "auto"}, failed},
      {{"-mode", "x"}, "Invalid service 'start type' specified.\n"},
      {{"/INSTALL"}, failed},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.args), c.text) << c.args[0];
}

// Without a switch the program prints its banner and then tries to run as a service, which fails
// here. The failure appears both in the output, with "ERROR: " in front, and in the log, without
// it.
TEST_F(AgentServiceProcessTest, NoArgumentPrintsTheBannerAndDispatchFailure) {
  EXPECT_EQ(run({}),
            "\nThe Vormetta Syslog Message Service is running.\n"
            "Type \"QX-sysmsg ?\" for help on program arguments...\n"
            "CTRL+C to end execution.\n\n"
            "ERROR: dispatch_service failed.\n");
  std::vector<std::string> log = programLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "System startup.");
  EXPECT_EQ(log[2], "dispatch_service failed.");
}

#endif

}  // namespace
