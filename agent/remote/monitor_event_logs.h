// The event log monitor as the message dump reads it: the same table and
// handles, reopened from the start for the dump and after the newest record
// when it is done, each record rendered into its dump line.
#pragma once

#include <vector>

#include "agent/eventlog/event_log_monitor.h"
#include "agent/remote/message_dump.h"
#include "platform/eventlog.h"

namespace agent {

class MonitorEventLogs : public DumpEventLogs {
 public:
  MonitorEventLogs(EventLogMonitor& monitor, const AgentConfig& config,
                   platform::EventLogApi& api = platform::systemEventLog())
      : monitor_(monitor), config_(config), api_(api) {}

  void reopenFromStart() override;
  void reopenAfterNewest() override;
  std::size_t entryCount() const override { return monitor_.table().size(); }
  bool entryNamed(std::size_t index) const override { return monitor_.table()[index].inUse(); }
  bool entryActive(std::size_t index) const override { return monitor_.table()[index].active(); }
  bool nextRecordLine(std::size_t index, bool first, std::string* line) override;

 private:
  EventLogMonitor& monitor_;
  const AgentConfig& config_;
  platform::EventLogApi& api_;
  std::vector<unsigned char> buffer_;
};

}  // namespace agent
