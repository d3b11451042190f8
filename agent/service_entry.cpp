// The agent's service side: the service run and the six service commands
// with the agent's identity. Every command ends the process with exit code
// 0, whatever it printed.
#include "agent/service_entry.h"

#include "agent/agent_service.h"
#include "common/service_commands.h"

namespace agent {

namespace {

int runCommand(Agent& agent, common::ServiceCommand command, const std::string& value = std::string()) {
  // The agent writes no program-log lines of its own around the commands.
  common::ServiceCommands commands(common::agentServiceIdentity(), common::TextSink(),
                                   platform::systemServiceManager(), agent.clock(),
                                   [&agent](const std::string& text) { agent.console().print(text); });
  commands.run(command, value);
  return 0;
}

}  // namespace

int serviceRun(Agent& agent) {
  AgentService service(agent);
  return service.run();
}

int serviceInstall(Agent& agent) { return runCommand(agent, common::ServiceCommand::kInstall); }
int serviceRemove(Agent& agent) { return runCommand(agent, common::ServiceCommand::kRemove); }
int serviceMode(Agent& agent, const std::string& startType) {
  return runCommand(agent, common::ServiceCommand::kMode, startType);
}
int serviceStart(Agent& agent) { return runCommand(agent, common::ServiceCommand::kStart); }
int serviceStop(Agent& agent) { return runCommand(agent, common::ServiceCommand::kStop); }
int servicePermit(Agent& agent) { return runCommand(agent, common::ServiceCommand::kPermit); }

}  // namespace agent
