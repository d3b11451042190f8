// The agent as the Windows service "Vormetta Message": the service run, the
// service main on the manager's thread, the status reports and the stop
// control.
//
// The stop control arrives on the dispatcher's thread while the service
// thread may be in the middle of a pass that reads the event logs or
// sends. The control itself only writes its program-log line, reports stop
// pending and raises a request; the service thread, after the pass it is
// in, runs the shutdown (event logs closed, shutdown message sent), reports
// stopped and sets the stop flag. The order of reports and messages is the
// same as if the control had done it all, and the shutdown never overlaps
// a pass.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "agent/agent.h"
#include "common/service_status.h"
#include "platform/service.h"

namespace agent {

class AgentService {
 public:
  // exitProcess ends the process with an exit code and does not return (a
  // test's may return; the service main then returns as well).
  explicit AgentService(Agent& agent, platform::ServiceFrame& frame = platform::systemServiceFrame(),
                        std::function<void(int)> exitProcess = std::function<void(int)>());

  // No argument: the banner, then the process goes to the dispatcher.
  // Returns the exit code, 0 also when the dispatcher cannot be reached.
  int run();

  // What the manager runs on its service thread.
  void serviceMain();

  // The control handler (dispatcher's thread).
  void control(unsigned long code);

  bool stopFlag() const { return stopFlag_; }

  static constexpr unsigned long kStartPendingWaitHintMs = 3000;
  static constexpr int kShutdownWaitMs = 1000;

 private:
  // A status report; a refused one is told through the error report.
  bool report(platform::ServiceState state, unsigned long exitCode = 0, unsigned long waitHint = 0);
  // The stopped state with the error code saved by the last error report.
  void reportStoppedOnFailure();
  // The stop control's shutdown and stopped report, on the service thread.
  void shutdown();

  Agent& agent_;
  platform::ServiceFrame& frame_;
  std::function<void(int)> exitProcess_;
  common::ServiceStatusReporter reporter_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> stopFlag_{false};
  std::atomic<bool> mainReturned_{false};
};

}  // namespace agent
