/*
 * Hands the agent's configuration, output and clock to a monitor that shares this object's
 * renderer.
 */
#include "agent/eventlog/event_log_source.h"

namespace agent {

EventLogSource::EventLogSource(Agent& agent, platform::EventLogApi& api)
    : renderer_(agent.config(), agent.files().descriptionFile),
      monitor_(agent.config(), agent.output(), renderer_, agent.clock(), api) {}

}  // namespace agent
