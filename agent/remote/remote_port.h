// The remote administration port as the main loop serves it: the protocol
// with its hooks into the running agent (the configuration reload, the key
// load) and the message dump over the agent's event log and log file
// monitors.
#pragma once

#include <memory>

#include "agent/agent.h"
#include "agent/remote/message_dump.h"
#include "agent/remote/monitor_event_logs.h"
#include "agent/remote/remote_protocol.h"

namespace agent {

class AgentRemotePort : public RemotePort {
 public:
  // Either monitor may be null: the dump then has no such source.
  AgentRemotePort(Agent& agent, EventLogMonitor* eventLogs, const LogFileMonitorTable* logFiles,
                  platform::EventLogApi& api = platform::systemEventLog());
  void serveOnce() override { admin_.poll(); }

 private:
  std::unique_ptr<MonitorEventLogs> eventLogs_;
  MessageDump dump_;
  RemoteAdministration admin_;
};

}  // namespace agent
