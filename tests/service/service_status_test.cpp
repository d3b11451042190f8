// Status reports: type, controls accepted and the checkpoint counter.
#include "common/service_status.h"

#include <gtest/gtest.h>

#include "fake_service_manager.h"

namespace {

using platform::ServiceState;

// The checkpoint counts pending reports only and is not reset in between: start pending gets 1,
// running shows 0, and the two stop pending reports go on with 2 and 3. Controls are 0 while
// starting and 1 in each later state, stopped included.
TEST(ServiceStatusReporter, CheckpointAndControlsFollowTheState) {
  servicetest::FakeServiceFrame frame;
  // An empty handler is enough: it gives the fake frame the registration without which a report is
  // refused.
  frame.handler = [](unsigned long) {};
  common::ServiceStatusReporter reporter(frame);
  ASSERT_TRUE(reporter.report(ServiceState::kStartPending, 0, 3000));
  ASSERT_TRUE(reporter.report(ServiceState::kRunning));
  ASSERT_TRUE(reporter.report(ServiceState::kStopPending));
  ASSERT_TRUE(reporter.report(ServiceState::kStopPending));
  ASSERT_TRUE(reporter.report(ServiceState::kStopped, 1063));

  const struct {
    ServiceState state;
    unsigned long controls, checkpoint, waitHint, exitCode;
  } expected[] = {
      {ServiceState::kStartPending, 0, 1, 3000, 0},
      {ServiceState::kRunning, 1, 0, 0, 0},
      {ServiceState::kStopPending, 1, 2, 0, 0},
      {ServiceState::kStopPending, 1, 3, 0, 0},
      {ServiceState::kStopped, 1, 0, 0, 1063},
  };
  // Must be an ASSERT, since the loop indexes expected by the number of reports.
  ASSERT_EQ(frame.reports.size(), std::size(expected));
  for (std::size_t i = 0; i < frame.reports.size(); ++i) {
    const auto& r = frame.reports[i];
    const auto& e = expected[i];
    // Service type and service-specific code are the same in each report; only the Win32 exit code
    // carries the 1063.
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
  EXPECT_FALSE(reporter.report(ServiceState::kRunning));
}

}  // namespace
