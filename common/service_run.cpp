// The service run of both services.
#include "common/service_run.h"

#include <cstdlib>
#include <utility>

namespace common {

using platform::ServiceState;

ServiceRun::ServiceRun(const ServiceIdentity& identity, ServiceBody& body, platform::Clock& clock, Console& console,
                       platform::ServiceFrame& frame, std::function<void(int)> exitProcess)
    : identity_(identity),
      body_(body),
      clock_(clock),
      console_(console),
      frame_(frame),
      exitProcess_(exitProcess ? std::move(exitProcess) : [](int code) { std::exit(code); }),
      reporter_(frame) {}

int ServiceRun::run() {
  console_.print("\nThe " + identity_.displayName + " is running.\n");
  console_.print("Type \"" + identity_.helpName + " ?\" for help on program arguments...\n");
  console_.print("CTRL+C to end execution.\n\n");
  if (!frame_.runDispatcher(identity_.serviceName, [this] {
        serviceMain();
        mainReturned();
      })) {
    body_.frameError("dispatch_service failed.");
    return 0;
  }
  // The dispatcher returns as soon as the stopped state is reported, while
  // the service thread is still on its way out of the service main, which
  // uses this object and the program: wait for it before they go away.
  std::unique_lock<std::mutex> lock(endMutex_);
  if (stopFlag_) endSignal_.wait(lock, [this] { return mainReturned_; });
  // A dispatcher that ends without a stop leaves the service thread
  // running: end the process without tearing down what it uses.
  if (!mainReturned_) exitProcess_(0);
  return 0;
}

void ServiceRun::mainReturned() {
  std::lock_guard<std::mutex> lock(endMutex_);
  mainReturned_ = true;
  endSignal_.notify_all();
}

bool ServiceRun::report(ServiceState state, unsigned long exitCode, unsigned long waitHint) {
  if (reporter_.report(state, exitCode, waitHint)) return true;
  body_.frameError("SetServiceStatus failed.");
  return false;
}

void ServiceRun::serviceMain() {
  frame_.closeStandardStreams();
  int exitCode = 0;
  if (!body_.startService(&exitCode)) {
    exitProcess_(exitCode);
    return;
  }
  // Without a handler the status reports below fail and go to the body's
  // frame error, which either goes on or ends the process.
  frame_.registerControlHandler(identity_.serviceName, [this](unsigned long code) { control(code); });
  if (!report(ServiceState::StartPending, 0, kStartPendingWaitHintMs) && frame_.hasStatusHandle()) {
    // Stopped on failure, with the error code the failure saved.
    report(ServiceState::Stopped, body_.lastErrorCode());
  }
  report(ServiceState::Running);

  body_.beginMainLoop();
  while (!stopFlag_) {
    if (!body_.pass(&exitCode)) {
      exitProcess_(exitCode);
      return;
    }
    if (stopRequested_) shutdown();
  }
  body_.endMainLoop();
  // The dispatcher returns on the main thread, and run() ends the process
  // with exit code 0.
}

void ServiceRun::control(unsigned long code) {
  if (code != platform::kServiceControlStop) return;
  body_.programLog("Service controlled stop ordered...");
  report(ServiceState::StopPending);
  stopRequested_ = true;
}

void ServiceRun::shutdown() {
  body_.shutdown();
  clock_.sleepMs(kShutdownWaitMs);
  // The flag goes up before the report: once stopped is reported the
  // dispatcher may return, and run() tells by the flag that the service
  // main is about to end.
  stopFlag_ = true;
  report(ServiceState::Stopped);
}

}  // namespace common
