// win32 only: the monitor on the real event log API (under Wine its logs
// are empty and every read ends the log), with the real registry.
#include <gtest/gtest.h>

#include "agent/eventlog/event_log_monitor.h"
#include "eventlog_world.h"

namespace {

TEST(MonitorOnTheSystemEventLog, OpensAndPassesWithoutErrors) {
  agent::AgentConfig config;
  for (const char* log : {"Application", "System", "Security"}) {
    config.directives.push_back({"EventLog", log});
    config.directives.push_back({"DefaultFacility", "local1"});
    config.directives.push_back({"DefaultSeverity", "auto"});
  }
  eventlogtest::RecordingSink sink;
  testsupport::FakeClock clock;
  agent::EventRenderer renderer(config, "QX-sysmsg-absent.dat");
  agent::EventLogMonitor monitor(config, sink, renderer, clock);
  monitor.open();
  EXPECT_TRUE(sink.errors.empty());
  EXPECT_EQ("Application", monitor.table()[0].logName);
  EXPECT_NE(nullptr, monitor.table()[0].handle);
  monitor.pass();
  monitor.pass();
  EXPECT_TRUE(sink.errors.empty());
  for (const testsupport::SentMessage& s : sink.sent) ADD_FAILURE() << s.text;
  monitor.close();
}

}  // namespace
