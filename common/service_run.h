// The service run both service programs share: the banner, the dispatcher,
// the service main with its status reports and main loop, the stop control
// and the hand-off between the manager's threads and the process's main
// thread. A program gives its identity and a body: what it does at start-up,
// in a pass, at shutdown, and how it reports a failure of the frame.
//
// The stop control arrives on the dispatcher's thread while the service
// thread may be in the middle of a pass (reading event logs, sending,
// relaying). The control itself only writes its program-log line, reports
// stop pending and raises a request; the service thread, after the pass it
// is in, runs the body's shutdown, waits one second, reports stopped and
// ends the loop. The order of reports and messages is the same as if the
// control had done it all, and the shutdown never overlaps a pass.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "common/console.h"
#include "common/service_identity.h"
#include "common/service_status.h"
#include "platform/clock.h"
#include "platform/service.h"

namespace common {

// What a service program does inside the run. Every call but control-time
// logging comes on the service thread.
class ServiceBody {
 public:
  virtual ~ServiceBody() = default;
  // After the standard streams are closed: configuration, sources,
  // network. False: the process ends with *exitCode.
  virtual bool startService(int* exitCode) = 0;
  // After the running report, before the first pass.
  virtual void beginMainLoop() = 0;
  // One main-loop pass. False: the process ends with *exitCode.
  virtual bool pass(int* exitCode) = 0;
  // The stop's shutdown steps, after the pass in which the stop arrived.
  virtual void shutdown() = 0;
  // After the stopped report, the last step of the service main.
  virtual void endMainLoop() {}
  // A program-log line (the stop control's, on the dispatcher's thread).
  virtual void programLog(const std::string& line) = 0;
  // A failure of the frame ("dispatch_service failed.", "SetServiceStatus
  // failed."), through the program's error report; it may end the process.
  virtual void frameError(const std::string& text) = 0;
  // The error code saved by the last error report, for the stopped report
  // after a refused start-pending report.
  virtual unsigned long lastErrorCode() { return 0; }
};

class ServiceRun {
 public:
  // exitProcess ends the process with an exit code and does not return (a
  // test's may return; the service main then returns as well).
  ServiceRun(const ServiceIdentity& identity, ServiceBody& body, platform::Clock& clock, Console& console,
             platform::ServiceFrame& frame = platform::systemServiceFrame(),
             std::function<void(int)> exitProcess = std::function<void(int)>());

  // No argument: the banner, then the process goes to the dispatcher.
  // Returns the exit code, 0 also when the dispatcher cannot be reached.
  int run();

  // What the manager runs on its service thread.
  void serviceMain();

  // The control handler (dispatcher's thread). Every control but stop is
  // answered without a report.
  void control(unsigned long code);

  bool stopFlag() const { return stopFlag_; }

  static constexpr unsigned long kStartPendingWaitHintMs = 3000;
  static constexpr int kShutdownWaitMs = 1000;

 private:
  // A status report; a refused one goes to the body's frame error.
  bool report(platform::ServiceState state, unsigned long exitCode = 0, unsigned long waitHint = 0);
  // The stop's shutdown and stopped report, on the service thread.
  void shutdown();
  void mainReturned();

  const ServiceIdentity& identity_;
  ServiceBody& body_;
  platform::Clock& clock_;
  Console& console_;
  platform::ServiceFrame& frame_;
  std::function<void(int)> exitProcess_;
  ServiceStatusReporter reporter_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> stopFlag_{false};
  // The dispatcher returns as soon as the stopped state is reported, while
  // the service thread still has its last steps to do.
  std::mutex endMutex_;
  std::condition_variable endSignal_;
  bool mainReturned_ = false;
};

}  // namespace common
