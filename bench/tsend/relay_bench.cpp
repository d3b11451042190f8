// Relay throughput on loopback: datagrams in, tunnel records delivered per
// second, with BufferData off and on, against a bare loop that makes the
// same TCP connect/send/close of the same record sizes to the same
// receiver. The ratio of the two is the engine's own cost.
//
// BM_RelayVsBareLoop runs the relay and the bare loop in turn, one batch of
// each per iteration and the order swapped every iteration, so that a change
// of load on the machine, and the TIME_WAIT sockets every record leaves,
// fall on both alike. The datagrams of a batch are sent before its relay
// part is timed: the senders' work is not the relay's. Its figure, the
// median of the iterations' ratios of the calling thread's CPU time (bare
// loop's over the relay's, goal at least 0.9), is the last line printed,
// for BufferData off and on. The memory of a full queue is measured by
// tsend_queue_bench.
//
// The engine's quiet second is skipped here (the wait polls), so a batch
// ends as soon as its datagrams are read: the figure is per datagram, not
// per second of quiet.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/net.h"
#include "tsend/relay_engine.h"
#include "tsend/relay_io.h"
#include "tsend/tunnel_record.h"

namespace {

constexpr int kBatch = 200;  // datagrams per step: well inside the socket buffer
constexpr int kRatioBatch = 50;  // per part of an iteration of the ratio case
const std::string kDatagram = "<13>Dec 20 10:00:00 host app[123]: an ordinary syslog line of about a hundred bytes, ok";

// Reads every connection to its end and counts the records.
class Receiver {
 public:
  Receiver() {
    platform::netStartup();
    listener_ = platform::tcpListen(0x7f000001, 0, 512);
    port_ = platform::localPort(listener_);
    thread_ = std::thread([this] {
      char buf[8192];
      for (;;) {
        platform::Socket s = platform::tcpAccept(listener_, nullptr);
        if (s == platform::kInvalidSocket) return;
        if (stopping_) {
          platform::closeSocket(s);
          return;
        }
        while (platform::tcpReceive(s, buf, sizeof buf) > 0) {
        }
        platform::closeSocket(s);
        ++records_;
      }
    });
  }
  ~Receiver() {
    stopping_ = true;
    platform::closeSocket(platform::tcpConnect(platform::Endpoint{0x7f000001, port_}, 1000));
    thread_.join();
    platform::closeSocket(listener_);
  }
  std::uint16_t port() const { return port_; }
  long records() const { return records_; }

 private:
  platform::Socket listener_;
  std::uint16_t port_;
  std::atomic<long> records_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// The real network, with the quiet wait turned into a poll.
class PollingIo : public tsend::SystemRelayIo {
 public:
  int waitReadable(const std::vector<platform::Socket>& sockets, int, std::vector<platform::Socket>* ready) override {
    return tsend::SystemRelayIo::waitReadable(sockets, 0, ready);
  }
};

// The engine on the real network with the quiet wait turned into a poll,
// delivering to `receiver`, its listeners on two free ports.
struct RelaySetup {
  RelaySetup(const Receiver& receiver, bool bufferData) {
    settings.destinationAddress = "127.0.0.1";
    settings.destinationPort = receiver.port();
    settings.encryptKey = "bench key";
    settings.bufferData = bufferData;
    // Ports for the listeners: bind, note, release.
    for (int* port : {&settings.syslogListenPort, &settings.trapListenPort}) {
      platform::Socket s = platform::udpBind(0, 0);
      *port = platform::localPort(s);
      platform::closeSocket(s);
    }
    engine = std::make_unique<tsend::RelayEngine>(
        settings, io, platform::systemClock(), [](const std::string&) {},
        [](const std::string& t) { std::fprintf(stderr, "fatal: %s\n", t.c_str()); },
        [](const std::string& t) { return t; });
    ready = engine->buildKeyStream() && engine->openListeners();
    sender = platform::udpOpen();
    to = platform::Endpoint{0x7f000001, static_cast<std::uint16_t>(settings.syslogListenPort)};
  }
  ~RelaySetup() { platform::closeSocket(sender); }
  void sendBatch(int count = kBatch) {
    for (int i = 0; i < count; ++i) platform::udpSendTo(sender, to, kDatagram.data(), kDatagram.size());
  }

  PollingIo io;
  tsend::TsendSettings settings;
  std::unique_ptr<tsend::RelayEngine> engine;
  bool ready = false;
  platform::Socket sender = platform::kInvalidSocket;
  platform::Endpoint to;
};

// The receiver may still be reading the last connections; gives it a
// moment (outside the timed loop) so the count is what arrived.
void countDelivered(benchmark::State& state, const Receiver& receiver, long expected) {
  for (int i = 0; i < 200 && receiver.records() < expected; ++i) platform::systemClock().sleepMs(10);
  state.counters["delivered"] = static_cast<double>(receiver.records());
  state.counters["expected"] = static_cast<double>(expected);
  if (receiver.records() != expected) state.SkipWithError("not every record arrived");
}

void relay(benchmark::State& state, bool bufferData) {
  Receiver receiver;
  RelaySetup relay(receiver, bufferData);
  if (!relay.ready) {
    state.SkipWithError("cannot open the listeners");
    return;
  }
  for (auto _ : state) {
    relay.sendBatch();
    relay.engine->step();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  countDelivered(state, receiver, static_cast<long>(state.iterations()) * kBatch + 1);  // and the start-up notice
}

void BM_RelayBufferDataOff(benchmark::State& state) { relay(state, false); }
void BM_RelayBufferDataOn(benchmark::State& state) { relay(state, true); }

// One batch of what the relay does for each record, done bare.
void bareBatch(const platform::Endpoint& to, const std::string& record, int count = kBatch) {
  for (int i = 0; i < count; ++i) {
    platform::Socket s = platform::tcpConnect(to, -1);
    platform::tcpSend(s, record.data(), record.size());
    platform::closeSocket(s);
  }
}

void BM_BareConnectSendClose(benchmark::State& state) {
  Receiver receiver;
  const std::string record(tsend::kRecordHeaderSize + kDatagram.size(), 'r');
  const platform::Endpoint to{0x7f000001, receiver.port()};
  for (auto _ : state) bareBatch(to, record);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// Relay over bare loop, as throughput: index 0 BufferData off, 1 on; 0 when not measured.
double relayRatio[2] = {0, 0};

// CPU time of the calling thread, in nanoseconds: on loopback, connect,
// send and close do the receiving side's protocol work in the caller too,
// so this is the work of a part, without the time the shared machine
// gives to other processes.
std::int64_t threadCpuNs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void BM_RelayVsBareLoop(benchmark::State& state) {
  const bool bufferData = state.range(0) != 0;
  Receiver receiver;
  RelaySetup relay(receiver, bufferData);
  if (!relay.ready) {
    state.SkipWithError("cannot open the listeners");
    return;
  }
  const std::string record(tsend::kRecordHeaderSize + kDatagram.size(), 'r');
  const platform::Endpoint to{0x7f000001, receiver.port()};
  using Clock = std::chrono::steady_clock;
  struct Part {
    Clock::duration wall{};
    std::int64_t cpuNs = 0;
    Clock::duration lastWall{};
    std::int64_t lastCpuNs = 0;
  };
  Part relayPart;
  Part barePart;
  auto timed = [](Part* part, const std::function<void()>& work) {
    const Clock::time_point start = Clock::now();
    const std::int64_t cpuStart = threadCpuNs();
    work();
    part->lastCpuNs = threadCpuNs() - cpuStart;
    part->lastWall = Clock::now() - start;
    part->cpuNs += part->lastCpuNs;
    part->wall += part->lastWall;
  };
  auto runRelay = [&] {
    relay.sendBatch(kRatioBatch);
    timed(&relayPart, [&] { relay.engine->step(); });
  };
  auto runBare = [&] { timed(&barePart, [&] { bareBatch(to, record, kRatioBatch); }); };
  // The median of the iterations' ratios: a stall of the shared machine
  // in one batch does not decide the figure.
  std::vector<double> ratios;
  bool relayFirst = true;
  for (auto _ : state) {
    if (relayFirst) {
      runRelay();
      runBare();
    } else {
      runBare();
      runRelay();
    }
    relayFirst = !relayFirst;
    if (relayPart.lastCpuNs > 0) {
      ratios.push_back(static_cast<double>(barePart.lastCpuNs) / static_cast<double>(relayPart.lastCpuNs));
    }
  }
  const double records = static_cast<double>(state.iterations()) * kRatioBatch;
  state.counters["relay_per_s"] = records / std::chrono::duration<double>(relayPart.wall).count();
  state.counters["bare_per_s"] = records / std::chrono::duration<double>(barePart.wall).count();
  state.counters["relay_cpu_us"] = static_cast<double>(relayPart.cpuNs) / records / 1000.0;
  state.counters["bare_cpu_us"] = static_cast<double>(barePart.cpuNs) / records / 1000.0;
  state.counters["wall_ratio"] = std::chrono::duration<double>(barePart.wall).count() /
                                 std::chrono::duration<double>(relayPart.wall).count();
  std::sort(ratios.begin(), ratios.end());
  const double ratio = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  state.counters["ratio"] = ratio;
  state.SetLabel(bufferData ? "BufferData on" : "BufferData off");
  // Both parts' records and the start-up notice.
  countDelivered(state, receiver, 2 * static_cast<long>(state.iterations()) * kRatioBatch + 1);
  if (!state.error_occurred()) relayRatio[bufferData ? 1 : 0] = ratio;
}

std::string ratioText(double ratio) {
  if (ratio <= 0) return "not measured";
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", ratio);
  return text;
}

}  // namespace

// Every record leaves a client socket in TIME_WAIT for a minute; 4000
// connections a case keeps a run well inside the ephemeral port range.
// The single cases run first and the later ones pay for the earlier ones'
// sockets; the ratio cases pay alike for both of their parts.
BENCHMARK(BM_BareConnectSendClose)->Iterations(20)->UseRealTime();
BENCHMARK(BM_RelayBufferDataOff)->Iterations(20)->UseRealTime();
BENCHMARK(BM_RelayBufferDataOn)->Iterations(20)->UseRealTime();
BENCHMARK(BM_RelayVsBareLoop)->Arg(0)->Arg(1)->Iterations(40)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("relay / bare connect-send-close loop: BufferData off %s, on %s (goal >= 0.9x)\n",
              ratioText(relayRatio[0]).c_str(), ratioText(relayRatio[1]).c_str());
  return 0;
}
