#include "agent/parts.h"

namespace agent {

// Sources are polled in the order they are added here: the event log
// monitor first, then the log file monitor. None is part of this build yet,
// so a pass is the pause, the marker check and nothing else.
void installAgentParts(Agent&) {}

}  // namespace agent
