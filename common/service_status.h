// The status reports of a running service, shared by both services: the
// service type, the controls accepted and the checkpoint follow from the
// state, so a caller names only the state, the exit code and the wait hint.
#pragma once

#include <mutex>

#include "platform/service.h"

namespace common {

class ServiceStatusReporter {
 public:
  explicit ServiceStatusReporter(platform::ServiceFrame& frame = platform::systemServiceFrame());

  // Reports a state with service type 0x110 and service-specific exit code
  // 0. The stop control is accepted in every state but start pending.
  // Running and stopped carry checkpoint 0; every other report carries the
  // checkpoint counter, which starts at 1 and grows by one per such report.
  // False when the manager refused the report (the caller says so in its
  // own way: the agent goes on, the tunnel sender ends).
  //
  // The service thread and the control handler both report; a lock keeps
  // the counter whole.
  bool report(platform::ServiceState state, unsigned long win32ExitCode = 0, unsigned long waitHint = 0);

 private:
  platform::ServiceFrame& frame_;
  std::mutex mutex_;
  unsigned long checkpoint_ = 1;
};

}  // namespace common
