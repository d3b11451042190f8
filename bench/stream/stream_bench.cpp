// Sending over TCP and TLS against the bare UDP send path, on loopback, in
// one run: messages of the agent's size (an RFC 5424 line of about 200
// bytes, octet-counted on the streams) to receivers in this process that
// read and drop what comes (a TLS one with OpenSSL and the test
// certificates).
//
// BM_StreamVsUdp sends a batch over UDP (udpSendTo) and a batch over the
// stream (StreamConnection::sendAll) in turn, the order swapped every
// iteration so that a change of load falls on both alike, and gives each
// side's messages per second and the ratio of the stream's rate to UDP's.
// BM_TlsConnect is the price of one connection with its handshake and
// certificate check. The ratios are printed last.
#include <benchmark/benchmark.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net.h"
#include "platform/stream.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7f000001;
constexpr int kBatch = 500;
const std::string kMessage =
    "<134>1 2026-12-21T05:00:00.123+01:00 WORKSTATION-07 QX-sysmsg - Application:1000 - "
    "Application: Information: 1000: The service entered the running state after the scheduled restart, ok";
const std::string kFrame = std::to_string(kMessage.size()) + " " + kMessage;

std::string certFile(const char* name) { return std::string(VM_TLS_CERT_DIR) + "/" + name; }

// Reads datagrams until stopped.
class UdpSink {
 public:
  UdpSink() : socket_(platform::udpBind(kLoopback, 0)), port_(platform::localPort(socket_)) {
    thread_ = std::thread([this] {
      char buffer[65536];
      std::vector<platform::Socket> ready;
      while (!stop_) {
        if (platform::waitReadable({socket_}, 50, &ready) > 0) platform::udpReceive(socket_, buffer, sizeof buffer, nullptr);
      }
    });
  }
  ~UdpSink() {
    stop_ = true;
    thread_.join();
    platform::closeSocket(socket_);
  }
  platform::Endpoint endpoint() const { return {kLoopback, port_}; }

 private:
  platform::Socket socket_;
  std::uint16_t port_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Accepts connections one after another and reads each to its end, as
// plain TCP or through OpenSSL with the test server certificate.
class StreamSink {
 public:
  explicit StreamSink(bool tls) : listener_(platform::tcpListen(kLoopback, 0, 64)), port_(platform::localPort(listener_)) {
    if (tls) {
      ctx_ = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate_chain_file(ctx_, certFile("server.pem").c_str());
      SSL_CTX_use_PrivateKey_file(ctx_, certFile("server-key.pem").c_str(), SSL_FILETYPE_PEM);
    }
    thread_ = std::thread([this] {
      char buffer[65536];
      for (;;) {
        platform::Socket s = platform::tcpAccept(listener_, nullptr);
        if (s == platform::kInvalidSocket || stop_) {
          if (s != platform::kInvalidSocket) platform::closeSocket(s);
          return;
        }
        if (ctx_) {
          SSL* ssl = SSL_new(ctx_);
          SSL_set_fd(ssl, static_cast<int>(s));
          if (SSL_accept(ssl) == 1) {
            while (SSL_read(ssl, buffer, sizeof buffer) > 0) {
            }
          }
          SSL_free(ssl);
        } else {
          while (platform::tcpReceive(s, buffer, sizeof buffer) > 0) {
          }
        }
        platform::closeSocket(s);
      }
    });
  }
  ~StreamSink() {
    stop_ = true;
    platform::closeSocket(platform::tcpConnect(endpoint(), 1000));
    thread_.join();
    platform::closeSocket(listener_);
    if (ctx_) SSL_CTX_free(ctx_);
  }
  platform::Endpoint endpoint() const { return {kLoopback, port_}; }

 private:
  platform::Socket listener_;
  std::uint16_t port_;
  SSL_CTX* ctx_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

platform::TlsSettings trustingTestCa() {
  platform::TlsSettings tls;
  tls.caFile = certFile("ca.pem");
  tls.serverName = "localhost";
  return tls;
}

double ratios[2] = {0, 0};        // stream rate / UDP rate: TCP, TLS
double udpRates[2] = {0, 0};     // messages per second over UDP, beside TCP and beside TLS
double streamRates[2] = {0, 0};  // messages per second: TCP, TLS

void BM_StreamVsUdp(benchmark::State& state) {
  const bool tls = state.range(0) == 1;
  platform::netStartup();
  UdpSink udpSink;
  StreamSink streamSink(tls);
  std::string error;
  std::unique_ptr<platform::StreamConnection> stream =
      tls ? platform::connectTlsStream(streamSink.endpoint(), trustingTestCa(), 5000, &error)
          : platform::connectTcpStream(streamSink.endpoint(), 5000, &error);
  if (!stream) {
    state.SkipWithError(error.c_str());
    return;
  }
  platform::Socket udp = platform::udpOpen();
  const platform::Endpoint udpTo = udpSink.endpoint();
  using Clock = std::chrono::steady_clock;
  Clock::duration udpTime{}, streamTime{};
  bool streamFirst = false;
  for (auto _ : state) {
    for (int part = 0; part < 2; ++part) {
      const bool doStream = (part == 0) == streamFirst;
      const Clock::time_point start = Clock::now();
      if (doStream) {
        for (int i = 0; i < kBatch; ++i) {
          if (!stream->sendAll(kFrame.data(), kFrame.size(), 5000, &error)) {
            state.SkipWithError(error.c_str());
            break;
          }
        }
        streamTime += Clock::now() - start;
      } else {
        for (int i = 0; i < kBatch; ++i) platform::udpSendTo(udp, udpTo, kMessage.data(), kMessage.size());
        udpTime += Clock::now() - start;
      }
    }
    streamFirst = !streamFirst;
  }
  platform::closeSocket(udp);
  const double messages = static_cast<double>(state.iterations()) * kBatch;
  const double udpRate = messages / std::chrono::duration<double>(udpTime).count();
  const double streamRate = messages / std::chrono::duration<double>(streamTime).count();
  state.counters["udp_per_s"] = udpRate;
  state.counters[tls ? "tls_per_s" : "tcp_per_s"] = streamRate;
  state.counters["ratio"] = streamRate / udpRate;
  state.SetItemsProcessed(static_cast<std::int64_t>(2 * messages));
  if (!state.error_occurred()) {
    ratios[tls ? 1 : 0] = streamRate / udpRate;
    udpRates[tls ? 1 : 0] = udpRate;
    streamRates[tls ? 1 : 0] = streamRate;
  }
}
BENCHMARK(BM_StreamVsUdp)->Arg(0)->Arg(1)->ArgName("tls")->Unit(benchmark::kMillisecond);

void BM_TlsConnect(benchmark::State& state) {
  platform::netStartup();
  StreamSink sink(true);
  std::string error;
  for (auto _ : state) {
    auto c = platform::connectTlsStream(sink.endpoint(), trustingTestCa(), 5000, &error);
    if (!c) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TlsConnect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The receivers' OpenSSL writes with write(): a client that is gone
  // before the server's last handshake bytes must not end the benchmark.
  std::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (ratios[0] > 0 && ratios[1] > 0) {
    std::printf("messages per second: TCP %.0f (UDP beside it %.0f), TLS %.0f (UDP beside it %.0f)\n",
                streamRates[0], udpRates[0], streamRates[1], udpRates[1]);
    std::printf("TCP / UDP send rate: %.2fx, TLS / UDP send rate: %.2fx\n", ratios[0], ratios[1]);
  } else {
    std::printf("TCP / UDP and TLS / UDP send rates: not measured (BM_StreamVsUdp did not run for both)\n");
  }
  return 0;
}
