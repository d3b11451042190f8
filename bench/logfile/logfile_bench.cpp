// The log file monitor's costs: a poll pass over 16 unchanged files (status
// calls only), and the line path (read, clean, select, compose) per line
// against a plain read of the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "agent/logfile/logfile_monitor.h"
#include "bench/support/fresh_folder.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

// Counts what arrives; no network and no message delay.
class CountingSink : public agent::MessageSink {
 public:
  void send(const std::string&, const std::string&, const std::string& text) override {
    ++messages;
    bytes += text.size();
  }
  void programLog(const std::string&) override {}
  void errorReport(const std::string&) override {}
  long long messages = 0;
  long long bytes = 0;
};

// A folder made fresh for this run, removed when the program ends.
std::string benchDir() {
  static bench::FreshFolder folder("vm-logfile-bench");
  return folder.path;
}

const char* const kSampleLines[] = {
    "2011-03-14 10:00:01 INFO  [worker-3] request GET /index.html served in 12 ms to 10.1.2.3",
    "2011-03-14 10:00:02 WARN  [worker-1] slow response from backend db01: 950 ms, retrying",
    "2011-03-14 10:00:02 ERROR [worker-7] connection to backend db02 failed: timeout after 30 s",
    "2011-03-14 10:00:03 DEBUG [sched]    timer tick, 3 jobs queued, 0 running, 12 done",
};

// About 1 MB of log lines, within the largest size change limit.
std::string writeSampleLog(const std::string& path, int* lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  int n = 0;
  std::size_t size = 0;
  while (size + 100 < 1000000) {
    std::string l = kSampleLines[n % 4];
    l += "\n";
    out << l;
    size += l.size();
    ++n;
  }
  *lines = n;
  return path;
}

void addBlock(agent::AgentConfig* config, const std::string& path) {
  config->directives.push_back({"LogFile", path});
  config->directives.push_back({"LogName", "app"});
  config->directives.push_back({"MaxSizeChange", "1000000"});
  config->directives.push_back({"DefaultSeverity", "auto"});
  config->directives.push_back({"UseSeverity", "disabled"});
  config->directives.push_back({"MatchKeyWord", "timer tick"});
  config->directives.push_back({"UseSeverity", "critical"});
  config->directives.push_back({"MatchKeyWord", "db02"});
  config->directives.push_back({"MatchKeyWord", "panic"});
  config->directives.push_back({"UseFacility", "local3"});
  config->directives.push_back({"MatchKeyWord", "backend"});
}

void BM_PollPassSixteenUnchangedFiles(benchmark::State& state) {
  std::string dir = benchDir();
  agent::AgentConfig config;
  for (int i = 0; i < 16; ++i) {
    std::string path = dir + "/unchanged" + std::to_string(i) + ".log";
    int lines;
    writeSampleLog(path, &lines);
    addBlock(&config, path);
  }
  CountingSink sink;
  agent::LogFileMonitorTable table(config, sink, platform::systemClock());
  table.build();
  for (auto _ : state) table.pollPass();
  if (sink.messages != 0) state.SkipWithError("an unchanged file sent something");
  for (int i = 0; i < 16; ++i) platform::removeFile(dir + "/unchanged" + std::to_string(i) + ".log");
}
BENCHMARK(BM_PollPassSixteenUnchangedFiles);

// The whole line path: the file appears after start-up and is read from its
// first line in one pass.
void BM_LinePath(benchmark::State& state) {
  std::string dir = benchDir();
  std::string ready = dir + "/ready.log";
  std::string followed = dir + "/followed.log";
  int lines = 0;
  writeSampleLog(ready, &lines);
  agent::AgentConfig config;
  addBlock(&config, followed);
  CountingSink sink;
  agent::LogFileMonitorTable table(config, sink, platform::systemClock());
  for (auto _ : state) {
    state.PauseTiming();
    platform::removeFile(followed);
    table.build();
    platform::renameFile(ready, followed);
    state.ResumeTiming();
    table.pollPass();
    state.PauseTiming();
    platform::renameFile(followed, ready);
    state.ResumeTiming();
  }
  platform::removeFile(ready);
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["sent"] = benchmark::Counter(static_cast<double>(sink.messages) / state.iterations());
}
BENCHMARK(BM_LinePath)->Unit(benchmark::kMillisecond);

// The same file read plainly, counting its lines.
void BM_PlainRead(benchmark::State& state) {
  std::string path = benchDir() + "/plain.log";
  int lines = 0;
  writeSampleLog(path, &lines);
  char buf[65536];
  for (auto _ : state) {
    platform::FileReader in;
    in.open(path, 0);
    long long newlines = 0;
    while (std::size_t n = in.read(buf, sizeof buf)) {
      for (std::size_t i = 0; i < n; ++i) newlines += buf[i] == '\n';
    }
    benchmark::DoNotOptimize(newlines);
  }
  platform::removeFile(path);
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
