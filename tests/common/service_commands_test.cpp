// The six service commands against an in-memory manager: the exact texts,
// what they change, the one-second waits, and that every handle is closed.
#include "common/service_commands.h"

#include <gtest/gtest.h>

#include "fake_service_manager.h"
#include "recording_console.h"
#include "test_support.h"

namespace {

using platform::ServiceStartType;
using platform::ServiceState;
using servicetest::FakeServiceManager;

const std::string D = "Vormetta Syslog Message Service";
const std::string kDenied = "Access is denied. (0x5)";
const std::string kNoService = "The specified service does not exist as an installed service. (0x424)";

class ServiceCommandsTest : public ::testing::Test {
 protected:
  ServiceCommandsTest()
      : commands(common::agentServiceIdentity(), [this](const std::string& line) { logLines.push_back(line); },
                 manager, clock, console) {
    console.onPrint = [this](const std::string& text) {
      out += text;
      printedAtMs.push_back(clock.monotonicMs());
    };
  }

  void TearDown() override { EXPECT_EQ(manager.openHandles(), 0) << "a handle was left open"; }

  void installed(ServiceState state, ServiceStartType startType = ServiceStartType::OnDemand) {
    FakeServiceManager::Service s;
    s.definition.name = "Vormetta Message";
    s.definition.displayName = "old name";
    s.definition.programPath = "C:\\old\\QX-sysmsg.exe";
    s.definition.dependencies = {"Old"};
    s.definition.startType = startType;
    s.typeAndErrorControlSet = false;
    s.state = state;
    manager.services["Vormetta Message"] = s;
  }
  FakeServiceManager::Service& service() { return manager.services.at("Vormetta Message"); }

  FakeServiceManager manager;
  testsupport::FakeClock clock;
  std::string out;
  std::vector<std::int64_t> printedAtMs;
  std::vector<std::string> logLines;
  testsupport::RecordingConsole console;
  common::ServiceCommands commands;
};

TEST_F(ServiceCommandsTest, InstallCreatesOnDemandService) {
  commands.install();
  EXPECT_EQ(out, D + " installed.\n");
  const auto& d = service().definition;
  EXPECT_EQ(d.displayName, D);
  EXPECT_EQ(d.programPath, manager.path);
  EXPECT_TRUE(d.dependencies.empty());
  EXPECT_EQ(d.startType, ServiceStartType::OnDemand);
  EXPECT_TRUE(logLines.empty());
}

TEST_F(ServiceCommandsTest, InstallOverExistingAutomaticServiceModifiesItBackToOnDemand) {
  installed(ServiceState::Stopped, ServiceStartType::Automatic);
  commands.install();
  EXPECT_EQ(out, "Modifying existing service...\n" + D + " modified.\n");
  const auto& s = service();
  EXPECT_EQ(s.definition.startType, ServiceStartType::OnDemand);
  EXPECT_EQ(s.definition.displayName, D);
  EXPECT_EQ(s.definition.programPath, manager.path);
  EXPECT_TRUE(s.definition.dependencies.empty());
  EXPECT_TRUE(s.typeAndErrorControlSet);
}

TEST_F(ServiceCommandsTest, InstallFailures) {
  const struct {
    const char* failing;
    bool exists;
    std::string text;
  } cases[] = {
      {"programPath", false, "Unable to install " + D + " - " + kDenied + "\n"},
      {"openManager", false, "OpenSCManager failed - " + kDenied + "\n"},
      {"createService", false, "CreateService failed - " + kDenied + "\n"},
      {"changeService", true, "Modifying existing service...\nChangeService failed - " + kDenied + "\n"},
  };
  for (const auto& c : cases) {
    manager.services.clear();
    manager.failing = {c.failing};
    if (c.exists) installed(ServiceState::Stopped);
    out.clear();
    commands.install();
    EXPECT_EQ(out, c.text) << c.failing;
    EXPECT_EQ(manager.services.size(), c.exists ? 1u : 0u) << c.failing;
    EXPECT_EQ(manager.openHandles(), 0) << c.failing;
  }
}

TEST_F(ServiceCommandsTest, ModeTakesTheFirstLetterOnly) {
  const struct {
    const char* value;
    ServiceStartType startType;
  } cases[] = {
      {"auto", ServiceStartType::Automatic},    {"Automatic", ServiceStartType::Automatic},
      {"a", ServiceStartType::Automatic},       {"aXYZ", ServiceStartType::Automatic},
      {"manual", ServiceStartType::OnDemand},   {"M", ServiceStartType::OnDemand},
      {"disable", ServiceStartType::Disabled},  {"Disabled", ServiceStartType::Disabled},
  };
  for (const auto& c : cases) {
    installed(ServiceState::Stopped, c.startType == ServiceStartType::Disabled ? ServiceStartType::Automatic
                                                                                  : ServiceStartType::Disabled);
    out.clear();
    commands.mode(c.value);
    EXPECT_EQ(out, D + " modified.\n") << c.value;
    const auto& s = service();
    EXPECT_EQ(s.definition.startType, c.startType) << c.value;
    EXPECT_EQ(s.definition.displayName, D) << c.value;
    EXPECT_EQ(s.definition.programPath, manager.path) << c.value;
    // Service type and error control are left as they were.
    EXPECT_FALSE(s.typeAndErrorControlSet) << c.value;
  }
}

TEST_F(ServiceCommandsTest, ModeRefusesOtherLettersWithoutTouchingTheManager) {
  for (const char* value : {"x", "", " auto", "1", "-a"}) {
    installed(ServiceState::Stopped, ServiceStartType::Automatic);
    manager.failing = {"programPath", "openManager"};  // would print otherwise
    out.clear();
    commands.mode(value);
    EXPECT_EQ(out, "Invalid service 'start type' specified.\n") << value;
    EXPECT_EQ(service().definition.startType, ServiceStartType::Automatic) << value;
  }
}

TEST_F(ServiceCommandsTest, ModeFailures) {
  installed(ServiceState::Stopped);
  const struct {
    const char* failing;
    std::string text;
  } cases[] = {
      {"programPath", "Unable to install " + D + " - " + kDenied + "\n"},
      {"openManager", "OpenSCManager failed - " + kDenied + "\n"},
      {"openService", "OpenService failed - " + kDenied + "\n"},
      {"changeService", "ChangeService failed - " + kDenied + "\n"},
  };
  for (const auto& c : cases) {
    manager.failing = {c.failing};
    out.clear();
    commands.mode("a");
    EXPECT_EQ(out, c.text) << c.failing;
    EXPECT_EQ(service().definition.startType, ServiceStartType::OnDemand) << c.failing;
  }
  manager.services.clear();
  manager.failing.clear();
  out.clear();
  commands.mode("a");
  EXPECT_EQ(out, "OpenService failed - " + kNoService + "\n");
}

TEST_F(ServiceCommandsTest, RemoveOfRunningServiceStopsWithDotsAndDeletes) {
  installed(ServiceState::Running, ServiceStartType::Automatic);
  service().afterStop = {ServiceState::StopPending, ServiceState::StopPending, ServiceState::Stopped};
  commands.remove();
  EXPECT_EQ(out, D + " modified.\nStopping " + D + "..." + "\nService " + D + " stopped.\n" + D + " removed.\n");
  EXPECT_TRUE(manager.services.empty());
  EXPECT_EQ(clock.sleeps, (std::vector<int>{1000, 1000, 1000}));
}

TEST_F(ServiceCommandsTest, RemoveOfStoppedServicePrintsOnlyModeAndRemoved) {
  installed(ServiceState::Stopped, ServiceStartType::Automatic);
  commands.remove();
  EXPECT_EQ(out, D + " modified.\n" + D + " removed.\n");
  EXPECT_TRUE(manager.services.empty());
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(ServiceCommandsTest, RemoveReportsHowTheStopEnded) {
  const struct {
    std::vector<ServiceState> afterStop;
    bool queryFails;
    std::string stopText;
  } cases[] = {
      {{ServiceState::Running}, false, "Stopping " + D + ".\nService " + D + " is disabled.\n"},
      {{ServiceState::StopPending}, true, "Stopping " + D + "..\n" + D + " failed to stop.\n"},
      {{ServiceState::Paused}, false, "Stopping " + D + ".\n" + D + " failed to stop.\n"},
  };
  for (const auto& c : cases) {
    installed(ServiceState::Running);
    service().afterStop = c.afterStop;
    service().queryFailsAfterStop = c.queryFails;
    out.clear();
    commands.remove();
    EXPECT_EQ(out, D + " modified.\n" + c.stopText + D + " removed.\n");
  }
}

TEST_F(ServiceCommandsTest, RemoveFailures) {
  // Not installed: Mode and Remove both fail to open it.
  commands.remove();
  EXPECT_EQ(out, "OpenService failed - " + kNoService + "\nOpenService failed - " + kNoService + "\n");

  installed(ServiceState::Stopped);
  manager.failing = {"deleteService"};
  out.clear();
  commands.remove();
  EXPECT_EQ(out, D + " modified.\nDeleteService failed - " + kDenied + "\n");
  EXPECT_EQ(manager.services.size(), 1u);

  manager.failing = {"openManager"};
  out.clear();
  commands.remove();
  EXPECT_EQ(out, "OpenSCManager failed - " + kDenied + "\nOpenSCManager failed - " + kDenied + "\n");
}

TEST_F(ServiceCommandsTest, StartPrintsItsLineOneSecondAfterTheStart) {
  installed(ServiceState::Stopped);
  std::int64_t t0 = clock.monotonicMs();
  commands.start();
  EXPECT_EQ(out, D + " service started.\n");
  EXPECT_EQ(service().state, ServiceState::Running);
  ASSERT_EQ(printedAtMs.size(), 1u);
  EXPECT_EQ(printedAtMs[0] - t0, 1000);
}

TEST_F(ServiceCommandsTest, StartAndStopFailures) {
  const struct {
    const char* failing;
    bool exists;
    std::string startText;
    std::string stopText;
  } cases[] = {
      {"openManager", true, "OpenSCManager failed - " + kDenied + "\n", "OpenSCManager failed - " + kDenied + "\n"},
      {"", false, "OpenService failed - " + kNoService + "\n", "OpenService failed - " + kNoService + "\n"},
      {"startService", true, "StartService failed - " + kDenied + "\n", D + " service is already stopped.\n"},
  };
  for (const auto& c : cases) {
    manager.services.clear();
    if (c.exists) installed(ServiceState::Stopped);
    manager.failing = {c.failing};
    out.clear();
    commands.start();
    EXPECT_EQ(out, c.startText) << c.failing;
    out.clear();
    commands.stop();
    EXPECT_EQ(out, c.stopText) << c.failing;
  }
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(ServiceCommandsTest, StopWaitsWhileStopPending) {
  const struct {
    std::vector<ServiceState> afterStop;
    bool queryFails;
    std::string text;
    std::size_t sleeps;
  } cases[] = {
      {{}, false, "Stopping " + D + ".\n" + D + " service is stopped.\n", 1},
      {{ServiceState::StopPending, ServiceState::Stopped}, false,
       "Stopping " + D + "..\n" + D + " service is stopped.\n", 2},
      {{ServiceState::StopPending, ServiceState::StopPending}, true,
       "Stopping " + D + "...\n" + D + " service failed to stop.\n", 3},
      {{ServiceState::Running}, false, "Stopping " + D + ".\n" + D + " service failed to stop.\n", 1},
  };
  for (const auto& c : cases) {
    installed(ServiceState::Running);
    service().afterStop = c.afterStop;
    service().queryFailsAfterStop = c.queryFails;
    out.clear();
    clock.sleeps.clear();
    commands.stop();
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(clock.sleeps, std::vector<int>(c.sleeps, 1000));
  }
}

TEST_F(ServiceCommandsTest, StopOfStoppedService) {
  installed(ServiceState::Stopped);
  commands.stop();
  EXPECT_EQ(out, D + " service is already stopped.\n");
}

TEST_F(ServiceCommandsTest, Permit) {
  commands.permit();
  EXPECT_EQ(out, "Windows Service Manager Available.\n");
  for (const char* failing : {"openManager", "programPath"}) {
    manager.failing = {failing};
    out.clear();
    commands.permit();
    EXPECT_NE(out.find(kDenied), std::string::npos) << failing;
  }
  EXPECT_EQ(out, "Unable to install " + D + " - " + kDenied + "\n");
}

TEST(TunnelSenderServiceCommands, IdentityNamesDependencyAndLogsBeforeInstallAndRemove) {
  FakeServiceManager manager;
  testsupport::FakeClock clock;
  std::vector<std::string> events;
  testsupport::RecordingConsole console;
  console.onPrint = [&](const std::string& text) { events.push_back("print " + text); };
  common::ServiceCommands commands(
      common::tunnelSenderServiceIdentity(), [&](const std::string& line) { events.push_back("log " + line); },
      manager, clock, console);
  commands.run(common::ServiceCommand::Install);
  const auto& d = manager.services.at("Vormetta Tunnel Sender").definition;
  EXPECT_EQ(d.displayName, "Vormetta Tunnel Sender Service");
  EXPECT_EQ(d.dependencies, std::vector<std::string>{"Tcpip"});

  // The log line comes first, and also when the command fails.
  manager.failing = {"deleteService"};
  commands.run(common::ServiceCommand::Remove);
  EXPECT_EQ(events, (std::vector<std::string>{
                        "log Service installed.",
                        "print Vormetta Tunnel Sender Service installed.\n",
                        "log Service removed.",
                        "print Vormetta Tunnel Sender Service modified.\n",
                        "print DeleteService failed - Access is denied. (0x5)\n",
                    }));
  EXPECT_EQ(manager.openHandles(), 0);
}

// The host has no service manager; the win32 build always has one, where the
// real manager's commands are covered by the service process tests, so this
// case is built for the host only.
#ifndef _WIN32
TEST(ServiceCommandsOnThisSystem, HostWithoutManagerPrintsTheManagerFailure) {
  testsupport::RecordingConsole console;
  common::ServiceCommands commands(common::agentServiceIdentity(), common::TextSink(),
                                   platform::systemServiceManager(), platform::systemClock(), console);
  commands.permit();
  EXPECT_EQ(console.text(), "OpenSCManager failed - There is no Service Control Manager on this system. (0x26)\n");
}
#endif  // !_WIN32

// Both programs' command lines: the agent's and the tunnel sender's cases
// in one table (the tunnel sender prints its usage for the check run).
TEST(ServiceCommandLine, Dispatch) {
  using Run = common::ServiceCommandLine::Run;
  using common::ServiceCommand;
  const struct {
    std::vector<std::string> args;
    Run run;
    ServiceCommand command;
    std::string modeValue;
  } cases[] = {
      {{"QX-sysmsg"}, Run::Service, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "-install"}, Run::Command, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "/INSTALL"}, Run::Command, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "-remove"}, Run::Command, ServiceCommand::Remove, ""},
      {{"QX-sysmsg", "-mode", "auto"}, Run::Command, ServiceCommand::Mode, "auto"},
      {{"QX-sysmsg", "-Mode", "x"}, Run::Command, ServiceCommand::Mode, "x"},
      {{"QX-sysmsg", "-mode"}, Run::Usage, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "-mode", "a", "b"}, Run::Usage, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "-start"}, Run::Command, ServiceCommand::Start, ""},
      {{"QX-sysmsg", "-stop"}, Run::Command, ServiceCommand::Stop, ""},
      {{"QX-tsend", "-Stop"}, Run::Command, ServiceCommand::Stop, ""},
      {{"QX-sysmsg", "-permit"}, Run::Command, ServiceCommand::Permit, ""},
      {{"QX-sysmsg", "-FOREGROUND"}, Run::Foreground, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "/fore"}, Run::Foreground, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "-foreXYZ"}, Run::Foreground, ServiceCommand::Install, ""},
      {{"QX-tsend", "/FOREver"}, Run::Foreground, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "-for"}, Run::Usage, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "-checking"}, Run::Check, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "/CHEC"}, Run::Check, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "install"}, Run::Usage, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "-help"}, Run::Usage, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "-installed"}, Run::Usage, ServiceCommand::Install, ""},
      {{"QX-tsend", "-installx"}, Run::Usage, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "?"}, Run::Usage, ServiceCommand::Install, ""},
      {{"QX-sysmsg", ""}, Run::Usage, ServiceCommand::Install, ""},
      {{"QX-sysmsg", "-"}, Run::Usage, ServiceCommand::Install, ""},
  };
  for (const auto& c : cases) {
    const common::ServiceCommandLine line = common::parseServiceCommandLine(c.args);
    const std::string what = c.args.size() > 1 ? c.args[1] : "(none)";
    EXPECT_EQ(line.run, c.run) << what;
    if (c.run == Run::Command) {
      EXPECT_EQ(line.command, c.command) << what;
    }
    EXPECT_EQ(line.modeValue, c.modeValue) << what;
  }
}

TEST(ServiceCommandLine, UsageLinesNameArgumentZero) {
  EXPECT_EQ(common::serviceUsageLines("C:\\QX-tsend.exe"),
            "C:\\QX-tsend.exe -install\nC:\\QX-tsend.exe -remove\nC:\\QX-tsend.exe -start\nC:\\QX-tsend.exe -stop\n"
            "C:\\QX-tsend.exe -mode auto | manual | disable\nC:\\QX-tsend.exe -permit\n"
            "C:\\QX-tsend.exe -foreground\nC:\\QX-tsend.exe -check\n");
}

// Counts the closes, so that a handle closed twice shows.
class ClosingCountManager : public FakeServiceManager {
 public:
  void close(Handle handle) override {
    ++closes;
    FakeServiceManager::close(handle);
  }
  int closes = 0;
};

TEST(ScopedServiceHandle, EachOpenHandleIsClosedOnceWhereverItEnds) {
  ClosingCountManager manager;
  {
    platform::ScopedServiceHandle scm = platform::openScopedManager(manager);
    ASSERT_TRUE(scm);
    EXPECT_EQ(manager.openHandles(), 1);
  }
  EXPECT_EQ(manager.openHandles(), 0);
  EXPECT_EQ(manager.closes, 1);

  {
    platform::ScopedServiceHandle first = platform::openScopedManager(manager);
    platform::ScopedServiceHandle moved(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(manager.openHandles(), 1);
    platform::ScopedServiceHandle second = platform::openScopedManager(manager);
    EXPECT_EQ(manager.openHandles(), 2);
    second = std::move(moved);  // the handle second held is closed here
    EXPECT_EQ(manager.openHandles(), 1);
    second.reset();
    EXPECT_EQ(manager.openHandles(), 0);
  }
  EXPECT_EQ(manager.closes, 3);

  manager.failing.insert("openManager");
  EXPECT_FALSE(platform::openScopedManager(manager));
  EXPECT_EQ(manager.closes, 3);
}

}  // namespace
