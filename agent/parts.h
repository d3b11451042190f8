// Where the agent's polled parts are plugged in: the message sources (event
// logs, then log files, in the order the main loop polls them), the local
// hand-over check and the remote administration port.
#pragma once

#include "agent/agent.h"

namespace agent {

void installAgentParts(Agent& agent);

}  // namespace agent
