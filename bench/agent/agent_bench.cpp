// The agent's send operation against a bare sendto loop of the same
// datagrams, and the CPU of one idle main-loop pass.
//
// BM_SendOperationRatio runs the two in turn, 64 datagrams of each per
// iteration, so that a change of load on the machine falls on both alike;
// the last line printed is the median of its iterations' ratios of CPU time
// (send operation over sendto, goal at most 1.2).
//
// The message delay is the injected clock's: here a clock whose sleeps cost
// nothing, so what is measured is the operation's own work. Both send loops
// go to an unread loopback socket, so the kernel's part is the same.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "agent/agent.h"
#include "agent/output/output_channel.h"
#include "bench/support/quiet_fakes.h"
#include "platform/net.h"

namespace {

// 64 texts of about 90 characters that differ in their first 50, so the
// duplicate filter compares every message and drops none.
std::vector<std::string> texts() {
  std::vector<std::string> out;
  for (int i = 0; i < 64; ++i) {
    out.push_back("Security 560: Handle " + std::to_string(1000 + i) +
                  ": Object Open: Object Server: Security Object Type: File");
  }
  return out;
}

struct Sink {
  Sink() {
    platform::netStartup();
    socket = platform::udpBind(0x7f000001, 0);
    port = platform::localPort(socket);
  }
  ~Sink() { platform::closeSocket(socket); }
  platform::Socket socket;
  std::uint16_t port;
};

agent::AgentSettings loopbackSettings(std::uint16_t port) {
  agent::AgentSettings settings;
  settings.destinationAddress = "127.0.0.1";
  settings.destinationPort = port;
  settings.messagePrefix = "host1";
  return settings;
}

// The agent's send operation with its socket open, aimed at a loopback sink.
struct SendOperation {
  SendOperation() { channel.openSocket(); }
  Sink sink;
  agent::AgentSettings settings = loopbackSettings(sink.port);
  bench::InstantClock clock;
  bench::SilentConsole console;
  agent::OutputChannel channel{settings, clock, console, "/dev/null"};
};

// What the send operation makes of texts(), sent by a bare sendto on a
// socket of its own to the same port.
struct BareSendto {
  explicit BareSendto(std::uint16_t port) : fd(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    for (const std::string& text : texts()) {
      std::string d = "<37>host1 " + text;
      d.push_back('\0');
      datagrams.push_back(d);
    }
  }
  ~BareSendto() { ::close(fd); }
  void send(const std::string& d) {
    benchmark::DoNotOptimize(::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
  }
  int fd;
  sockaddr_in to{};
  std::vector<std::string> datagrams;
};

void BM_SendOperation(benchmark::State& state) {
  SendOperation op;
  agent::OutputChannel& channel = op.channel;
  const std::vector<std::string> t = texts();
  std::size_t i = 0;
  for (auto _ : state) {
    channel.send("security", "notice", t[i++ & 63]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendOperation);

void BM_BareSendto(benchmark::State& state) {
  Sink sink;
  BareSendto bare(sink.port);
  std::size_t i = 0;
  for (auto _ : state) bare.send(bare.datagrams[i++ & 63]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSendto);

double sendRatio = 0;

std::int64_t threadCpuNs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void BM_SendOperationRatio(benchmark::State& state) {
  SendOperation op;
  agent::OutputChannel& channel = op.channel;
  BareSendto bare(op.sink.port);
  const std::vector<std::string> t = texts();
  // Per part the calling thread's CPU time (no call here blocks), and the
  // median of the iterations' ratios, so that a stall of the shared
  // machine in one part does not decide the figure.
  std::int64_t operationNs = 0;
  std::int64_t bareNs = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    const std::int64_t start = threadCpuNs();
    for (const std::string& text : t) channel.send("security", "notice", text);
    const std::int64_t middle = threadCpuNs();
    for (const std::string& d : bare.datagrams) bare.send(d);
    const std::int64_t end = threadCpuNs();
    operationNs += middle - start;
    bareNs += end - middle;
    if (end > middle) ratios.push_back(static_cast<double>(middle - start) / static_cast<double>(end - middle));
  }
  const double n = static_cast<double>(state.iterations()) * static_cast<double>(t.size());
  state.counters["send_ns"] = static_cast<double>(operationNs) / n;
  state.counters["sendto_ns"] = static_cast<double>(bareNs) / n;
  std::sort(ratios.begin(), ratios.end());
  sendRatio = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  state.counters["ratio"] = sendRatio;
}
BENCHMARK(BM_SendOperationRatio)->UseRealTime();

// One main-loop pass with nothing to do: the pause costs nothing here, so
// this is the CPU that a pass adds to its one-second pause.
void BM_IdlePass(benchmark::State& state) {
  bench::InstantClock clock;
  bench::SilentConsole console;
  agent::Agent agent(agent::agentFiles("/nonexistent/QX-sysmsg"), clock, console);
  agent.settings().markerMinutes = 1;
  agent.settings().markerMessage = "MARK";
  agent.markerCheck();  // takes the base time; the clock stands still, so no marker follows
  agent.settings().markerMinutes = 60 * 24 * 365;
  for (auto _ : state) agent.pass(agent::Agent::PassOrder::Service);
}
BENCHMARK(BM_IdlePass);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (sendRatio > 0) {
    std::printf("send operation / bare sendto: %.2fx (goal <= 1.2x)\n", sendRatio);
  } else {
    std::printf("send operation / bare sendto: not measured (BM_SendOperationRatio did not run)\n");
  }
  return 0;
}
