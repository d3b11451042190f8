// The log file monitor as one of the sources the main loop polls: the table
// is built at start-up (and in the check run), polled once per pass and
// rebuilt from an empty table at every configuration reload.
#pragma once

#include "agent/agent.h"
#include "agent/logfile/logfile_monitor.h"

namespace agent {

class LogFileSource : public MessageSource {
 public:
  LogFileSource(const AgentConfig& config, MessageSink& sink, platform::Clock& clock)
      : table_(config, sink, clock) {}
  void open() override { table_.build(); }
  void pass() override { table_.pollPass(); }
  void reload() override { table_.build(); }
  // No file stays open between passes.
  void close() override {}
  void resumeFrom(const KeptPositions& kept) override { table_.setKeptPositions(kept.logFiles); }
  void addPositions(KeptPositions* positions) const override {
    for (const LogFilePosition& p : table_.positions()) positions->logFiles.push_back(p);
  }

  const LogFileMonitorTable& table() const { return table_; }

 private:
  LogFileMonitorTable table_;
};

}  // namespace agent
