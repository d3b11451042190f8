// Event log costs: rendering and selecting one record against a message
// module (registry read, module load, format, free: the per-record work),
// and a pass over 16 active logs with nothing new (one failing read each).
// Runs in a host world of its own under the system's temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "agent/eventlog/event_log_monitor.h"
#include "agent/eventlog/event_render.h"
#include "agent/eventlog/selection.h"
#include "bench/support/fresh_folder.h"
#include "bench/support/quiet_fakes.h"
#include "bench/support/sample_record.h"
#include "platform/env.h"
#include "platform/event_record.h"
#include "platform/eventlog.h"
#include "platform/hostroot.h"
#include "platform/registry.h"

namespace {

using bench::NoSleepClock;
using bench::NullSink;

namespace fs = std::filesystem;

using World = bench::HostWorld;

// Each benchmark builds a host world of its own, registers what it needs under this key and times
// only the loop body. One renders a single in-memory record and runs the selection on it; the
// other fills 16 logs, opens a monitor on them and times passes that must send nothing. The
// trailing backslash lets log names be appended directly.
const std::string kLogKey = "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\";

void BM_RenderAndSelect(benchmark::State& state) {
  World world;
  // Names the message module for source Svc in the System log; the file comes from the source
  // tree, so VM_SOURCE_DIR must point there.
  platform::setLocalMachineString(kLogKey + "System\\Svc", "EventMessageFile",
                                  std::string(VM_SOURCE_DIR) + "/tests/support/test_messages.mc");
  agent::AgentConfig config;
  config.directives = {{"EventLog", "System"}, {"DefaultFacility", "local1"}, {"DefaultSeverity", "auto"},
                       {"UseSeverity", "error"}, {"MatchKeyWord", "stopped"}};
  agent::EventRenderer renderer(config, (world.root / "QX-sysmsg.dat").string());
  // Built once outside the loop, so the timing leaves out the making of the record.
  std::vector<unsigned char> record = bench::serviceRecord(u"Print Spooler", u"running");
  for (auto _ : state) {
    std::string text = renderer.render("System", record.data(), record.size());
    // Fresh strings in each iteration, so no selection starts from the previous result.
    std::string facility, severity;
    agent::selectForEventRecord(config, "System", 4, "local1", "auto", text, &facility, &severity);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_RenderAndSelect);

void BM_IdlePassOver16Logs(benchmark::State& state) {
  World world;
  agent::AgentConfig config;
  for (int i = 0; i < 16; ++i) {
    // Three standard names, then "Log3" to "Log15" for i = 3 to 15.
    std::string log = i == 0 ? "Application" : i == 1 ? "System" : i == 2 ? "Security" : "Log" + std::to_string(i);
    platform::createLocalMachineKey(kLogKey + log);
    platform::EventToWrite e;
    e.logName = log;
    e.sourceName = "Src";
    // 16 logs of 200 records give 3,200 existing records before the monitor opens.
    for (int n = 0; n < 200; ++n) platform::writeEvent(e);
    config.directives.push_back({"EventLog", log});
    config.directives.push_back({"DefaultFacility", "local1"});
    config.directives.push_back({"DefaultSeverity", "auto"});
  }
  NullSink sink;
  NoSleepClock clock;
  agent::EventRenderer renderer(config, (world.root / "QX-sysmsg.dat").string());
  agent::EventLogMonitor monitor(config, sink, renderer, clock);
  // Opened after the records are written and outside the timed loop, so the passes should find
  // nothing new.
  monitor.open();
  for (auto _ : state) monitor.pass();
  // Checks that the passes were idle: a single record sent turns the result into an error instead
  // of a misleading time.
  if (sink.sent != 0) state.SkipWithError("records were sent");
}
BENCHMARK(BM_IdlePassOver16Logs);

}  // namespace

BENCHMARK_MAIN();
