#include "setup/system_services.h"

#include <gtest/gtest.h>

#include "platform/env.h"
#include "setup_fakes.h"

namespace {

TEST(HiddenCommandRunTest, PollsEveryHalfSecondAtMostTenTimes) {
  const struct {
    int pollsRunning;
    int pauses;
  } cases[] = {{0, 1}, {3, 4}, {9, 10}, {10, 10}, {50, 10}};
  for (const auto& c : cases) {
    setuptest::FakeSystem sys;
    sys.runner.pollsRunning = c.pollsRunning;
    setup::runHiddenCommand(sys.runner, sys.clock, ".\\QX-sysmsg.exe -stop");
    setuptest::Timeline expected = {"run .\\QX-sysmsg.exe -stop"};
    for (int i = 0; i < c.pauses; ++i) expected.push_back("pause 500");
    EXPECT_EQ(sys.timeline, expected) << c.pollsRunning;
    // A command still running after the last poll is let go, never ended.
    EXPECT_EQ(sys.runner.released.size(), 1u);
  }
}

TEST(HiddenCommandRunTest, CommandThatCannotStartIsPassedOver) {
  setuptest::FakeSystem sys;
  sys.runner.unstartable.insert(".\\QX-fmon.exe -stop");
  setup::runHiddenCommand(sys.runner, sys.clock, ".\\QX-fmon.exe -stop");
  EXPECT_TRUE(sys.timeline.empty());
}

// The system's runner with a real program: the stand-in records its
// command line and ends at once; the run returns once it has ended.
TEST(SystemCommandRunnerTest, RunsACommandLineToItsEnd) {
  testsupport::TempDir dir;
  const std::string program = testsupport::copyProgram("vm-service-standin", dir.path(), "QX-fmon");
  platform::SystemClock clock;
  setup::runHiddenCommand(setup::systemCommandRunner(), clock, program + " -mode auto");
  EXPECT_EQ(testsupport::readFile(dir.file("QX-fmon.calls")), "-mode auto\n");
  const std::int64_t before = clock.monotonicMs();
  setup::runHiddenCommand(setup::systemCommandRunner(), clock, dir.file("missing-program") + " -stop");
  EXPECT_LT(clock.monotonicMs() - before, 500) << "a command that cannot start is not waited for";
}

// Two stand-ins with a shared log: the calls of both in the order they
// were made, each under its program's name.
TEST(SystemCommandRunnerTest, StandInsShareOneLogInCallOrder) {
  testsupport::TempDir dir;
  const std::string svc = testsupport::copyProgram("vm-service-standin", dir.path(), "QX-svc");
  const std::string apache = testsupport::copyProgram("vm-service-standin", dir.path(), "QX-apache");
  ASSERT_TRUE(platform::setEnv("VM_STANDIN_LOG", dir.file("standins.log")));
  platform::SystemClock clock;
  setup::runHiddenCommand(setup::systemCommandRunner(), clock, svc + " -stop");
  setup::runHiddenCommand(setup::systemCommandRunner(), clock, apache + " -k start");
  platform::unsetEnv("VM_STANDIN_LOG");
  EXPECT_EQ(testsupport::readFile(dir.file("standins.log")), "QX-svc -stop\nQX-apache -k start\n");
  EXPECT_EQ(testsupport::readFile(dir.file("QX-svc.calls")), "-stop\n");
}

}  // namespace
