// Status reports with the checkpoint counter.
#include "common/service_status.h"

namespace common {

ServiceStatusReporter::ServiceStatusReporter(platform::ServiceFrame& frame) : frame_(frame) {}

bool ServiceStatusReporter::report(platform::ServiceState state, unsigned long win32ExitCode,
                                   unsigned long waitHint) {
  using platform::ServiceState;
  // Held through setStatus too, so that reports from the service thread and the control handler
  // reach the frame in the order their checkpoints were drawn.
  std::lock_guard<std::mutex> lock(mutex_);
  platform::ServiceStatus status;
  status.serviceType = platform::kServiceTypeOwnProcessInteractive;
  status.state = state;
  status.controlsAccepted = state == ServiceState::StartPending ? 0 : platform::kServiceAcceptStop;
  status.win32ExitCode = win32ExitCode;
  status.serviceSpecificExitCode = 0;
  status.waitHint = waitHint;
  if (state == ServiceState::Running || state == ServiceState::Stopped) {
    status.checkpoint = 0;
  } else {
    // Running does not reset the counter: start pending carries 1, running 0, and a later stop
    // pending 2.
    status.checkpoint = checkpoint_++;
  }
  return frame_.setStatus(status);
}

}  // namespace common
