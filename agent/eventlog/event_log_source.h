// The event log monitor as one of the agent's polled sources: opened at
// start-up, read once per main-loop pass, closed and opened again by the
// configuration reload, closed at shutdown. The monitor (its table, its
// handles) is reachable for the message dump through monitor().
#pragma once

#include "agent/agent.h"
#include "agent/eventlog/event_log_monitor.h"
#include "agent/eventlog/event_render.h"

namespace agent {

class EventLogSource : public MessageSource {
 public:
  explicit EventLogSource(Agent& agent, platform::EventLogApi& api = platform::systemEventLog());

  void open() override { monitor_.open(); }
  void pass() override { monitor_.pass(); }
  // The reload: close every log (with its wait), then fill the table and
  // open every log again after its newest record, or with KeepPosition
  // where it was.
  void reload() override {
    monitor_.keepCurrentPositions();
    monitor_.close();
    monitor_.open();
  }
  void close() override { monitor_.close(); }
  bool backlog() const override { return monitor_.backlog(); }
  void resumeFrom(const KeptPositions& kept) override { monitor_.setKeptPositions(kept.eventLogs); }
  void addPositions(KeptPositions* positions) const override {
    for (const EventLogPosition& p : monitor_.positions()) positions->eventLogs.push_back(p);
  }

  EventLogMonitor& monitor() { return monitor_; }

 private:
  EventRenderer renderer_;
  EventLogMonitor monitor_;
};

}  // namespace agent
