// The agent's Windows-service side, reached from the command-line
// dispatch: the service run (no argument) and the six service commands.
// Each returns the process's exit code.
#pragma once

#include <string>

#include "agent/agent.h"

namespace agent {

// No argument: hand the process to the Service Control Manager.
int serviceRun(Agent& agent);

int serviceInstall(Agent& agent);
int serviceRemove(Agent& agent);
// "-mode" with its one value (the start type is its first letter).
int serviceMode(Agent& agent, const std::string& startType);
int serviceStart(Agent& agent);
int serviceStop(Agent& agent);
int servicePermit(Agent& agent);

}  // namespace agent
