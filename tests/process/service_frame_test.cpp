// The platform's service frame and the shared commands under the real
// Service Control Manager (Wine's on win32), with a minimal service.
#include <gtest/gtest.h>

#include <regex>

#include "service_process.h"
#include "test_support.h"

namespace {

// serviceStartType looks the service up by this name, while D is the text the commands print. Both
// have to match what the test program registers and prints.
const std::string kName = "Vormetta Frame Test";
const std::string D = "Vormetta Frame Test Service";

class ServiceFrameTest : public servicetest::ServiceProgramTest {
 protected:
  ServiceFrameTest() : ServiceProgramTest(kName, "vm-frame-test-service") {}
  // Drops every carriage return, so the expectations can be written with plain \n whichever line
  // ending the service's log uses.
  std::string serviceLog() {
    std::string log;
    for (char c : testsupport::readFile(dir.file("vm-frame-test-service.log"))) {
      if (c != '\r') log += c;
    }
    return log;
  }
};

#ifdef _WIN32

// The steps build on one registration: the second -install finds the first one's service and so
// reports a modification, and -start needs it to exist.
TEST_F(ServiceFrameTest, InstallStartStopRemoveUnderTheManager) {
  EXPECT_EQ(run({"-permit"}), "Windows Service Manager Available.\n");
  EXPECT_EQ(run({"-install"}), D + " installed.\n");
  EXPECT_EQ(run({"-install"}), "Modifying existing service...\n" + D + " modified.\n");
  EXPECT_EQ(run({"-start"}), D + " service started.\n");
  // The service writes its log from another process, so the test waits for the line instead of
  // reading once.
  ASSERT_TRUE(servicetest::waitFor([&] { return serviceLog() == "running\n"; })) << serviceLog();

  std::string stopped = run({"-stop"});
  // The pattern wants two or more dots after the name, so a slower stop may print a longer row. D
  // holds only letters and spaces and therefore matches literally inside the expression.
  EXPECT_TRUE(std::regex_match(stopped, std::regex("Stopping " + D + "\\.\\.+\n" + D + " service is stopped\\.\n")))
      << stopped;
  EXPECT_EQ(serviceLog(), "running\nstop ordered\nstopped\n");
  EXPECT_EQ(run({"-stop"}), D + " service is already stopped.\n");

  EXPECT_EQ(run({"-mode", "x"}), "Invalid service 'start type' specified.\n");
  EXPECT_EQ(run({"-mode", "auto"}), D + " modified.\n");
  // Starts as OnDemand, so a value left unset fails the comparison with Automatic.
  platform::ServiceStartType startType = platform::ServiceStartType::OnDemand;
  ASSERT_TRUE(servicetest::serviceStartType(kName, &startType));
  EXPECT_EQ(startType, platform::ServiceStartType::Automatic);
  EXPECT_EQ(run({"-remove"}), D + " modified.\n" + D + " removed.\n");
  // With the service removed, opening it must fail. Only the prefix is compared, as rfind at
  // position 0 tests how the text begins.
  std::string gone = run({"-start"});
  EXPECT_EQ(gone.rfind("OpenService failed - ", 0), 0u) << gone;
}

TEST_F(ServiceFrameTest, RemoveOfRunningServiceStopsItFirst) {
  ASSERT_EQ(run({"-install"}), D + " installed.\n");
  ASSERT_EQ(run({"-start"}), D + " service started.\n");
  ASSERT_TRUE(servicetest::waitFor([&] { return serviceLog() == "running\n"; })) << serviceLog();
  std::string removed = run({"-remove"});
  EXPECT_TRUE(std::regex_match(removed, std::regex(D + " modified\\.\nStopping " + D + "\\.\\.+\nService " + D +
                                                   " stopped\\.\n" + D + " removed\\.\n")))
      << removed;
}

TEST_F(ServiceFrameTest, DispatcherFailsFromAConsole) {
  // 1063: the process was not started by the manager.
  EXPECT_EQ(run({}), "dispatcher failed (1063)\n");
}

#else

// -mode x gives the same message as on Windows, so the start type is checked before the manager is
// opened. The 0x26 in the text and the 38 of the dispatcher line are one number.
TEST_F(ServiceFrameTest, HostHasNoManager) {
  const std::string noManager = "There is no Service Control Manager on this system. (0x26)";
  EXPECT_EQ(run({"-install"}), "OpenSCManager failed - " + noManager + "\n");
  EXPECT_EQ(run({"-stop"}), "OpenSCManager failed - " + noManager + "\n");
  EXPECT_EQ(run({"-mode", "x"}), "Invalid service 'start type' specified.\n");
  EXPECT_EQ(run({}), "dispatcher failed (38)\n");
}

#endif

}  // namespace
