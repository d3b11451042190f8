#include "agent/parts.h"

#include <memory>

#include "agent/eventlog/event_log_source.h"
#include "agent/logfile/logfile_source.h"
#include "agent/remote/local_handover.h"
#include "agent/remote/remote_port.h"

namespace agent {

// Sources are polled in the order they are added here: the event log
// monitor first, then the log file monitor. The remote port's message dump
// reads the same monitors.
void installAgentParts(Agent& agent) {
  auto eventLogs = std::make_unique<EventLogSource>(agent);
  EventLogMonitor* eventLogMonitor = &eventLogs->monitor();
  agent.addSource(std::move(eventLogs));
  auto logFiles = std::make_unique<LogFileSource>(agent.config(), agent.output(), agent.clock());
  const LogFileMonitorTable* logFileTable = &logFiles->table();
  agent.addSource(std::move(logFiles));
  agent.setHandoverCheck(std::make_unique<LocalHandover>(agent.files().configFile, agent.output()));
  agent.setRemotePort(std::make_unique<AgentRemotePort>(agent, eventLogMonitor, logFileTable));
}

}  // namespace agent
