#include "setup/system_services.h"

#include <gtest/gtest.h>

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

}  // namespace
