// The agent's service body and commands.
#include "agent/service/agent_service.h"

#include "common/service_identity.h"

namespace agent {

// Connects the agent to the shared service run: run_ receives this object as its body and drives
// it through the overrides, which hand the work to agent_ and its output. startService and pass
// report an end by returning false with the agent's exit code in *exitCode; on true they leave
// *exitCode untouched.
AgentService::AgentService(Agent& agent, platform::ServiceFrame& frame, std::function<void(int)> exitProcess)
    : agent_(agent),
      run_(common::agentServiceIdentity(), *this, agent.clock(), agent.console(), frame, std::move(exitProcess)) {}

bool AgentService::startService(int* exitCode) {
  // Set before startUp, so the setting already holds for what start-up writes.
  agent_.output().setEcho(false);
  if (agent_.startUp()) return true;
  *exitCode = agent_.exitCode();
  return false;
}

void AgentService::beginMainLoop() {
  std::string startup = "Vormetta Syslog Message Service startup.";
  if (DatagramCipher* cipher = agent_.cipher()) {
    // The key date is added only when a cipher exists and its key is loaded; otherwise the message
    // ends at "startup."
    if (cipher->keyLoaded()) startup += " (" + cipher->keyDateText() + ")";
  }
  agent_.output().sendOwn(OwnFacility::Internal, OwnSeverity::Info, startup);
  agent_.output().programLog("Beginning main loop.");
}

bool AgentService::pass(int* exitCode) {
  // An exit request is looked at only after the pass has returned, so a pass is not cut short
  // here.
  agent_.pass(Agent::PassOrder::Service);
  // A reload that found the configuration file gone ends the process.
  if (!agent_.exitRequested()) return true;
  *exitCode = agent_.exitCode();
  return false;
}

void AgentService::shutdown() {
  agent_.output().programLog("System shutdown.");
  // The sources close before the last message is sent, so the output must still be usable at this
  // point.
  agent_.closeSources();
  agent_.output().sendOwn(OwnFacility::Internal, OwnSeverity::Info, "Vormetta Syslog Message Service shutdown.");
}

void AgentService::programLog(const std::string& line) { agent_.output().programLog(line); }

// The error report goes on: the service runs on after a refused report.
void AgentService::frameError(const std::string& text) { agent_.output().errorReport(text); }

unsigned long AgentService::lastErrorCode() { return agent_.output().lastErrorCode(); }

int serviceCommand(Agent& agent, common::ServiceCommand command, const std::string& modeValue) {
  common::ServiceCommands commands(common::agentServiceIdentity(), common::TextSink(),
                                   platform::systemServiceManager(), agent.clock(), agent.console());
  commands.run(command, modeValue);
  return 0;
}

}  // namespace agent
