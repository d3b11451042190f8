// The agent's service frame.
#include "agent/agent_service.h"

#include <cstdlib>

#include "common/service_identity.h"

namespace agent {

using platform::ServiceState;

AgentService::AgentService(Agent& agent, platform::ServiceFrame& frame, std::function<void(int)> exitProcess)
    : agent_(agent),
      frame_(frame),
      exitProcess_(exitProcess ? std::move(exitProcess) : [](int code) { std::exit(code); }),
      reporter_(frame) {}

int AgentService::run() {
  agent_.console().print("\nThe Vormetta Syslog Message Service is running.\n");
  agent_.console().print("Type \"QX-sysmsg ?\" for help on program arguments...\n");
  agent_.console().print("CTRL+C to end execution.\n\n");
  if (!frame_.runDispatcher(common::agentServiceIdentity().serviceName, [this] {
        serviceMain();
        mainReturned_ = true;
      })) {
    agent_.output().errorReport("dispatch_service failed.");
    return 0;
  }
  // The dispatcher returns as soon as the stopped state is reported, while
  // the service thread is still on its way out of the service main, which
  // uses this object and the agent: wait for it before they go away.
  while (stopFlag_ && !mainReturned_) agent_.clock().sleepMs(1);
  // A dispatcher that ends without a stop leaves the service thread
  // running: end the process without tearing down what it uses.
  if (!mainReturned_) exitProcess_(0);
  return 0;
}

bool AgentService::report(ServiceState state, unsigned long exitCode, unsigned long waitHint) {
  if (reporter_.report(state, exitCode, waitHint)) return true;
  agent_.output().errorReport("SetServiceStatus failed.");
  return false;
}

void AgentService::reportStoppedOnFailure() {
  if (frame_.hasStatusHandle()) report(ServiceState::kStopped, agent_.output().lastErrorCode());
}

void AgentService::serviceMain() {
  agent_.output().setEcho(false);
  frame_.closeStandardStreams();
  if (!agent_.startUp()) {
    exitProcess_(agent_.exitCode());
    return;
  }
  // Without a handler the status reports below fail and say so; the
  // service runs on all the same.
  frame_.registerControlHandler(common::agentServiceIdentity().serviceName,
                                [this](unsigned long code) { control(code); });
  if (!report(ServiceState::kStartPending, 0, kStartPendingWaitHintMs)) reportStoppedOnFailure();
  report(ServiceState::kRunning);

  std::string startup = "Vormetta Syslog Message Service startup.";
  if (DatagramCipher* cipher = agent_.cipher()) {
    if (cipher->keyLoaded()) startup += " (" + cipher->keyDateText() + ")";
  }
  agent_.output().send("internal", "info", startup);
  agent_.output().programLog("Beginning main loop.");

  while (!stopFlag_) {
    agent_.pass(Agent::PassOrder::Service);
    // A reload that found the configuration file gone ends the process.
    if (agent_.exitRequested()) {
      exitProcess_(agent_.exitCode());
      return;
    }
    if (stopRequested_) shutdown();
  }
  // The dispatcher returns on the main thread, and run() ends the process
  // with exit code 0.
}

void AgentService::control(unsigned long code) {
  // Every other control is answered without a report.
  if (code != platform::kServiceControlStop) return;
  agent_.output().programLog("Service controlled stop ordered...");
  report(ServiceState::kStopPending);
  stopRequested_ = true;
}

void AgentService::shutdown() {
  agent_.output().programLog("System shutdown.");
  agent_.closeSources();
  agent_.output().send("internal", "info", "Vormetta Syslog Message Service shutdown.");
  agent_.clock().sleepMs(kShutdownWaitMs);
  // The flag goes up before the report: once stopped is reported the
  // dispatcher may return, and run() tells by the flag that the service
  // main is about to end.
  stopFlag_ = true;
  report(ServiceState::kStopped);
}

}  // namespace agent
