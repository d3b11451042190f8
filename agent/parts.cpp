#include "agent/parts.h"

#include <memory>

#include "agent/event_log_source.h"
#include "agent/logfile_source.h"

namespace agent {

// Sources are polled in the order they are added here: the event log
// monitor first, then the log file monitor.
void installAgentParts(Agent& agent) {
  agent.addSource(std::make_unique<EventLogSource>(agent));
  agent.addSource(std::make_unique<LogFileSource>(agent.config(), agent.output(), agent.clock()));
}

}  // namespace agent
