// The agent's send operation over TCP and TLS, end to end to a real rsyslog,
// against the bare UDP send path, in one run (bench/stream measures the
// transports alone against in-process receivers).
//
// BM_Delivery/udp_sendto is a bare sendto loop of the datagrams to an unread
// loopback socket (the floor of the UDP path); BM_Delivery/udp is the send
// operation over UDP with the message delay free (an injected clock whose
// sleeps cost nothing). BM_Delivery/tcp and /tls send through the send
// operation to a real rsyslog (imtcp; the ossl driver for TLS) on loopback
// and stop the clock when rsyslog has written the last message, so they
// count what arrived, the receiver's own work included. Each iteration sends
// 20,000 messages of about 100 bytes. The last lines printed are the
// messages a second of each and their ratios to the bare sendto loop.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "agent/output/output_channel.h"
#include "bench/support/quiet_fakes.h"
#include "platform/net.h"
#include "rsyslog_stream.h"
#include "test_support.h"

namespace {

constexpr int kMessages = 20000;

std::string text(int i) {
  return "Security 560: Handle " + std::to_string(1000000 + i) +
         ": Object Open: Object Server: Security Object Type: File Name: C:\\data";
}

std::map<std::string, double> rates;  // messages a second by mode

void BM_Delivery(benchmark::State& state, std::string mode) {
  platform::netStartup();
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::RsyslogStreamReceiver> rsyslog;
  agent::AgentSettings settings;
  settings.destinationAddress = "127.0.0.1";
  settings.deduplicate = 0;
  platform::Socket sink = platform::udpBind(0x7f000001, 0);
  settings.destinationPort = platform::localPort(sink);
  if (mode == "tcp" || mode == "tls") {
    testsupport::RsyslogStreamOptions o;
    o.tls = mode == "tls";
    o.format = "%msg:1:1%";  // one character a message: rsyslog's file output is not what is measured
    rsyslog = std::make_unique<testsupport::RsyslogStreamReceiver>(dir.path(), o);
    if (!rsyslog->available() || !rsyslog->start()) {
      state.SkipWithError(rsyslog->error().c_str());
      platform::closeSocket(sink);
      return;
    }
    settings.destinationPort = rsyslog->port();
    settings.transport = o.tls ? agent::Transport::Tls : agent::Transport::Tcp;
    settings.tlsCaFile = testsupport::tlsCertFile("ca.pem");
    settings.transportQueueSize = 1000000;
  }
  bench::InstantClock clock;
  bench::SilentConsole console;
  agent::OutputChannel channel(settings, clock, console, "/dev/null");
  channel.openSocket();
  std::vector<std::string> texts;
  std::vector<std::string> datagrams;
  for (int i = 0; i < kMessages; ++i) {
    texts.push_back(text(i));
    datagrams.push_back("<37>" + texts.back() + std::string(1, '\0'));
  }
  int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(platform::localPort(sink));

  std::size_t delivered = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (mode == "udp_sendto") {
      for (const std::string& d : datagrams) {
        benchmark::DoNotOptimize(::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
      }
    } else {
      for (const std::string& t : texts) channel.send("security", "notice", t);
    }
    if (rsyslog) {
      std::vector<std::string> lines;
      const std::size_t want = delivered + kMessages;
      if (!rsyslog->waitForLines(want, &lines, 120000)) {
        state.SkipWithError("rsyslog did not get every message");
        break;
      }
      delivered = want;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    seconds += s;
  }
  ::close(fd);
  platform::closeSocket(sink);
  if (seconds > 0) {
    rates[mode] = static_cast<double>(state.iterations()) * kMessages / seconds;
    state.counters["msgs_per_s"] = rates[mode];
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK_CAPTURE(BM_Delivery, udp_sendto, std::string("udp_sendto"))->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Delivery, udp, std::string("udp"))->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Delivery, tcp, std::string("tcp"))->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Delivery, tls, std::string("tls"))->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double bare = rates.count("udp_sendto") ? rates["udp_sendto"] : 0;
  for (const char* mode : {"udp_sendto", "udp", "tcp", "tls"}) {
    if (!rates.count(mode)) {
      std::printf("%-10s not measured\n", mode);
      continue;
    }
    std::printf("%-10s %10.0f messages/s", mode, rates[mode]);
    if (bare > 0) std::printf("  (%.2fx of bare sendto)", rates[mode] / bare);
    std::printf("\n");
  }
  return 0;
}
