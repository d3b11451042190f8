// Status reports: type, controls accepted and the checkpoint counter.
#include "common/service_status.h"

#include <gtest/gtest.h>

#include "fake_service_manager.h"

namespace {

using platform::ServiceState;

// The checkpoint counter belongs to the reporter and keeps counting across states. StartPending
// reports 1, Running reports 0 without resetting the counter, and the two StopPending reports then
// carry 2 and 3. Stopped reports 0 again. Controls are withheld (0) during StartPending and stay
// at 1 from Running on, even in Stopped. The wait hint and exit code are those passed in, or 0
// when left out.
TEST(ServiceStatusReporter, CheckpointAndControlsFollowTheState) {
  servicetest::FakeServiceFrame frame;
  frame.handler = [](unsigned long) {};
  common::ServiceStatusReporter reporter(frame);
  ASSERT_TRUE(reporter.report(ServiceState::StartPending, 0, 3000));
  ASSERT_TRUE(reporter.report(ServiceState::Running));
  ASSERT_TRUE(reporter.report(ServiceState::StopPending));
  ASSERT_TRUE(reporter.report(ServiceState::StopPending));
  ASSERT_TRUE(reporter.report(ServiceState::Stopped, 1063));

  const struct {
    ServiceState state;
    unsigned long controls, checkpoint, waitHint, exitCode;
  } expected[] = {
      {ServiceState::StartPending, 0, 1, 3000, 0},
      {ServiceState::Running, 1, 0, 0, 0},
      {ServiceState::StopPending, 1, 2, 0, 0},
      {ServiceState::StopPending, 1, 3, 0, 0},
      {ServiceState::Stopped, 1, 0, 0, 1063},
  };
  // This has to be an ASSERT: the loop indexes expected by the report count, so a surplus report
  // would read past the end of the table.
  ASSERT_EQ(frame.reports.size(), std::size(expected));
  for (std::size_t i = 0; i < frame.reports.size(); ++i) {
    const auto& r = frame.reports[i];
    const auto& e = expected[i];
    EXPECT_EQ(r.serviceType, 0x110u) << i;
    EXPECT_EQ(r.state, e.state) << i;
    EXPECT_EQ(r.controlsAccepted, e.controls) << i;
    EXPECT_EQ(r.checkpoint, e.checkpoint) << i;
    EXPECT_EQ(r.waitHint, e.waitHint) << i;
    EXPECT_EQ(r.win32ExitCode, e.exitCode) << i;
    EXPECT_EQ(r.serviceSpecificExitCode, 0u) << i;
  }
}

TEST(ServiceStatusReporter, RefusedReportIsReturned) {
  servicetest::FakeServiceFrame frame;  // no handler registered: no status handle
  common::ServiceStatusReporter reporter(frame);
  EXPECT_FALSE(reporter.report(ServiceState::Running));
}

}  // namespace
