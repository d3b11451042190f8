// Relay throughput on loopback: datagrams in, tunnel records delivered per
// second, with BufferData off and on, against a bare loop that makes the
// same TCP connect/send/close of the same record sizes to the same
// receiver. The ratio of the two is the engine's own cost; the target is at
// least 0.8. A last case reports the memory a full queue of 10000 records
// of the largest size takes.
//
// The engine's quiet second is skipped here (the wait polls), so a batch
// ends as soon as its datagrams are read: the figure is per datagram, not
// per second of quiet.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/net.h"
#include "tsend/relay_engine.h"
#include "tsend/relay_io.h"
#include "tsend/tunnel_record.h"

namespace {

constexpr int kBatch = 200;  // datagrams per step: well inside the socket buffer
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

void relay(benchmark::State& state, bool bufferData) {
  Receiver receiver;
  PollingIo io;
  tsend::TsendSettings settings;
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
  tsend::RelayEngine engine(settings, io, platform::systemClock(), [](const std::string&) {},
                            [](const std::string& t) { std::fprintf(stderr, "fatal: %s\n", t.c_str()); },
                            [](const std::string& t) { return t; });
  if (!engine.buildKeyStream() || !engine.openListeners()) {
    state.SkipWithError("cannot open the listeners");
    return;
  }
  platform::Socket sender = platform::udpOpen();
  const platform::Endpoint to{0x7f000001, static_cast<std::uint16_t>(settings.syslogListenPort)};
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) platform::udpSendTo(sender, to, kDatagram.data(), kDatagram.size());
    engine.step();
  }
  platform::closeSocket(sender);
  state.SetItemsProcessed(state.iterations() * kBatch);
  // The receiver may still be reading the last connections; give it a
  // moment (outside the timed loop) so the count is what arrived.
  const long expected = static_cast<long>(state.iterations()) * kBatch + 1;  // and the start-up notice
  for (int i = 0; i < 200 && receiver.records() < expected; ++i) platform::systemClock().sleepMs(10);
  state.counters["delivered"] = static_cast<double>(receiver.records());
  state.counters["datagrams"] = static_cast<double>(expected - 1);
}

void BM_RelayBufferDataOff(benchmark::State& state) { relay(state, false); }
void BM_RelayBufferDataOn(benchmark::State& state) { relay(state, true); }

void BM_BareConnectSendClose(benchmark::State& state) {
  Receiver receiver;
  const std::string record(tsend::kRecordHeaderSize + kDatagram.size(), 'r');
  const platform::Endpoint to{0x7f000001, receiver.port()};
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      platform::Socket s = platform::tcpConnect(to, -1);
      platform::tcpSend(s, record.data(), record.size());
      platform::closeSocket(s);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// Peak resident memory (kB) of this process so far.
long peakKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> value;
      return value;
    }
  }
  return 0;
}

void BM_FullQueueMemory(benchmark::State& state) {
  for (auto _ : state) {
    const long before = peakKb();
    tsend::RelayQueue queue;
    for (std::size_t i = 0; i < tsend::kQueueSlots + 10; ++i) {
      queue.push(tsend::makeRecord(tsend::kSyslogRecord, 0, std::string(tsend::kDatagramMax, 'q')), 0);
    }
    state.counters["queued"] = static_cast<double>(queue.count());
    state.counters["peak_MB"] = static_cast<double>(peakKb()) / 1024.0;
    state.counters["growth_MB"] = static_cast<double>(peakKb() - before) / 1024.0;
  }
}

}  // namespace

// Every record leaves a client socket in TIME_WAIT for a minute; 4000
// connections a case keeps a run well inside the ephemeral port range, so
// the later cases do not pay for the earlier ones. Runs less than a minute
// apart still do.
BENCHMARK(BM_BareConnectSendClose)->Iterations(20)->UseRealTime();
BENCHMARK(BM_RelayBufferDataOff)->Iterations(20)->UseRealTime();
BENCHMARK(BM_RelayBufferDataOn)->Iterations(20)->UseRealTime();
BENCHMARK(BM_FullQueueMemory)->Iterations(1);

BENCHMARK_MAIN();
