// Wall time of whole msgpost runs on loopback.
//
// Single message: one msgpost run sending "disk full" (user.debug) against
// util-linux's logger sending the same message with the same priority to
// the same receiver, in the same run (logger's RFC 3164 form adds a time
// stamp, host name and tag). Each iteration waits until the datagram has
// arrived. BM_SingleMessageRatio runs the two in turn and reports the ratio
// of msgpost's time over logger's, which is also the last line printed
// (goal at most 0.5), beside the same ratio for /bin/true, the floor of a
// process start here, and the ratios of the processes' CPU times; the two
// single benchmarks time each alone.
//
// Standard input: 200 lines through one run; the counter lines_per_s sets
// msgpost's rate against its pacing floor of at least 20 ms per line with
// the default pause (50 lines/s at most) and 10 ms with SLOG_DELAY=0
// (100 lines/s at most).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/fresh_folder.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/stdio_file.h"

#include <sys/resource.h>

namespace {

std::string binFile(const std::string& name) {
  std::string self = platform::programPath();
  return self.substr(0, self.find_last_of('/') + 1) + name;
}

// A folder made fresh for this run, removed when the program ends.
std::string tempFile(const std::string& name) {
  static bench::FreshFolder folder("vm-msgpost-bench");
  return folder.path + "/" + name;
}

// One run to its end, its output thrown away. The wait without a time-out
// blocks until the child ends, so it adds nothing to a run of a few
// milliseconds.
int runToEnd(const std::vector<std::string>& argv, const std::string& stdinPath) {
  platform::ProcessOptions options;
  options.stdinPath = stdinPath;
  options.stdoutPath = "/dev/null";
  options.stderrToStdout = false;
  return platform::runProcess(argv, options, -1);
}

class Receiver {
 public:
  Receiver() {
    platform::netStartup();
    socket_ = platform::udpBind(0x7f000001, 0);
    port_ = platform::localPort(socket_);
  }
  ~Receiver() { platform::closeSocket(socket_); }
  std::uint16_t port() const { return port_; }
  // Waits (bounded) for n datagrams; false when they do not all come.
  bool take(int n) {
    char buf[2048];
    std::vector<platform::Socket> ready;
    for (int i = 0; i < n; ++i) {
      if (platform::waitReadable({socket_}, 5000, &ready) <= 0) return false;
      if (platform::udpReceive(socket_, buf, sizeof buf, nullptr) < 0) return false;
    }
    return true;
  }

 private:
  platform::Socket socket_;
  std::uint16_t port_ = 0;
};

void runSingle(benchmark::State& state, const std::vector<std::string>& argv) {
  Receiver rx;
  std::vector<std::string> args = argv;
  for (std::string& a : args) {
    std::string::size_type at = a.find("PORT");
    if (at != std::string::npos) a.replace(at, 4, std::to_string(rx.port()));
  }
  for (auto _ : state) {
    runToEnd(args, std::string());
    if (!rx.take(1)) {
      state.SkipWithError("datagram did not arrive");
      break;
    }
  }
}

void BM_MsgpostSingleMessage(benchmark::State& state) {
  runSingle(state, {binFile("msgpost"), "127.0.0.1:PORT", "disk full"});
}
BENCHMARK(BM_MsgpostSingleMessage)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_LoggerSingleMessage(benchmark::State& state) {
  if (!platform::fileExists("/usr/bin/logger")) {
    state.SkipWithError("logger is not installed");
    return;
  }
  runSingle(state, {"/usr/bin/logger", "-d", "-n", "127.0.0.1", "-P", "PORT", "--rfc3164", "-p", "user.debug",
                    "disk full"});
}
BENCHMARK(BM_LoggerSingleMessage)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Over logger's: msgpost's and /bin/true's wall and CPU times.
double singleMessageRatio = 0;
double floorRatio = 0;
double cpuRatio = 0;
double floorCpuRatio = 0;

double childrenCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Both programs in turn, each iteration one run of each, so that a change
// of load on the machine falls on both alike; ratio = msgpost / logger.
void BM_SingleMessageRatio(benchmark::State& state) {
  if (!platform::fileExists("/usr/bin/logger")) {
    state.SkipWithError("logger is not installed");
    return;
  }
  Receiver rx;
  const std::string port = std::to_string(rx.port());
  const std::vector<std::string> msgpost{binFile("msgpost"), "127.0.0.1:" + port, "disk full"};
  const std::vector<std::string> logger{"/usr/bin/logger", "-d", "-n", "127.0.0.1", "-P", port, "--rfc3164",
                                        "-p", "user.debug", "disk full"};
  // The floor: a program that does nothing, started the same way.
  const std::vector<std::string> floor{"/bin/true"};
  // Per program: wall time, and the CPU time of its process (user and
  // system, from the waited-for children's account), which the load of the
  // shared machine changes less.
  struct Account {
    double wall = 0;
    double cpu = 0;
  };
  Account accounts[3];
  auto run = [&](int which, const std::vector<std::string>& argv, bool datagram) {
    const double cpuBefore = childrenCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    runToEnd(argv, std::string());
    const bool arrived = !datagram || rx.take(1);
    accounts[which].wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    accounts[which].cpu += childrenCpuSeconds() - cpuBefore;
    if (!arrived) state.SkipWithError("datagram did not arrive");
  };
  for (auto _ : state) {
    run(0, msgpost, true);
    run(1, logger, true);
    run(2, floor, false);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["msgpost_us"] = accounts[0].wall / n * 1e6;
  state.counters["logger_us"] = accounts[1].wall / n * 1e6;
  state.counters["true_us"] = accounts[2].wall / n * 1e6;
  state.counters["msgpost_cpu_us"] = accounts[0].cpu / n * 1e6;
  state.counters["logger_cpu_us"] = accounts[1].cpu / n * 1e6;
  if (accounts[1].wall > 0 && accounts[1].cpu > 0) {
    singleMessageRatio = accounts[0].wall / accounts[1].wall;
    floorRatio = accounts[2].wall / accounts[1].wall;
    cpuRatio = accounts[0].cpu / accounts[1].cpu;
    floorCpuRatio = accounts[2].cpu / accounts[1].cpu;
  }
  state.counters["ratio"] = singleMessageRatio;
  state.counters["cpu_ratio"] = cpuRatio;
}
BENCHMARK(BM_SingleMessageRatio)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

void BM_MsgpostStandardInput(benchmark::State& state) {
  const int lines = 200;
  const bool noPause = state.range(0) == 0;
  if (noPause) {
    platform::setEnv("SLOG_DELAY", "0");
  } else {
    platform::unsetEnv("SLOG_DELAY");
  }
  const std::string input = tempFile("lines");
  if (platform::StdioFile f{input, "wb"}) {
    for (int i = 0; i < lines; ++i) std::fprintf(f.get(), "benchmark line %d of the standard-input run\n", i);
  }
  Receiver rx;
  for (auto _ : state) {
    runToEnd({binFile("msgpost"), "127.0.0.1:" + std::to_string(rx.port()), "-stdin"}, input);
    if (!rx.take(lines)) {
      state.SkipWithError("lines did not all arrive");
      break;
    }
  }
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.SetLabel(noPause ? "SLOG_DELAY=0, floor 10 ms/line" : "default pause, floor 20 ms/line");
  platform::unsetEnv("SLOG_DELAY");
  std::remove(input.c_str());
}
BENCHMARK(BM_MsgpostStandardInput)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (singleMessageRatio > 0) {
    std::printf(
        "msgpost / logger, one message, whole process: %.2fx (goal <= 0.5x; /bin/true / logger %.2fx); "
        "CPU %.2fx (/bin/true %.2fx)\n",
        singleMessageRatio, floorRatio, cpuRatio, floorCpuRatio);
  } else {
    std::printf("msgpost / logger, one message: not measured (BM_SingleMessageRatio did not run)\n");
  }
  return 0;
}
