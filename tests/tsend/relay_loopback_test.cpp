// The relay engine on real loopback sockets against destinations that
// misbehave, and under floods of datagrams of every size on both ports.
// The quiet second of a step is turned into a poll, so nothing here waits
// for a timer.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "test_support.h"
#include "tsend/relay_engine.h"
#include "tsend/relay_io.h"

namespace {

class PollingIo : public tsend::SystemRelayIo {
 public:
  ~PollingIo() override {
    for (const auto& held : held_) platform::closeSocket(held.second);
  }
  // Binds a UDP socket on a port the system chooses and keeps it for the
  // engine's bindUdp of that port, so no other program can take the port
  // between choosing it and the engine's bind.
  std::uint16_t holdUdpPort() {
    platform::Socket s = platform::udpBind(0, 0);
    const std::uint16_t port = platform::localPort(s);
    held_[port] = s;
    return port;
  }
  platform::Socket bindUdp(std::uint16_t port) override {
    auto it = held_.find(port);
    if (it == held_.end()) return tsend::SystemRelayIo::bindUdp(port);
    platform::Socket s = it->second;  // the engine owns it from here
    held_.erase(it);
    return s;
  }
  int waitReadable(const std::vector<platform::Socket>& sockets, int, std::vector<platform::Socket>* ready) override {
    return tsend::SystemRelayIo::waitReadable(sockets, 0, ready);
  }

 private:
  std::map<std::uint16_t, platform::Socket> held_;
};

// A destination on loopback that accepts every connection and then either
// holds it without reading or closes it at once.
class Destination {
 public:
  enum class Behaviour { NeverReads, ClosesAtOnce };
  explicit Destination(Behaviour behaviour) {
    listener_ = platform::tcpListen(0x7f000001, 0, 256);
    port_ = platform::localPort(listener_);
    thread_ = std::thread([this, behaviour] {
      for (;;) {
        platform::Socket s = platform::tcpAccept(listener_, nullptr);
        if (s == platform::kInvalidSocket || stopping_) {
          platform::closeSocket(s);
          return;
        }
        ++accepted_;
        if (behaviour == Behaviour::ClosesAtOnce) {
          platform::closeSocket(s);
        } else {
          held_.push_back(s);
        }
      }
    });
  }
  ~Destination() {
    stopping_ = true;
    platform::closeSocket(platform::tcpConnect(platform::Endpoint{0x7f000001, port_}, 5000));
    thread_.join();
    for (platform::Socket s : held_) platform::closeSocket(s);
    platform::closeSocket(listener_);
  }
  std::uint16_t port() const { return port_; }
  int accepted() const { return accepted_; }

 private:
  platform::Socket listener_;
  std::uint16_t port_;
  std::atomic<int> accepted_{0};
  std::atomic<bool> stopping_{false};
  std::vector<platform::Socket> held_;
  std::thread thread_;
};

class RelayLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::netStartup();
    settings.destinationAddress = "127.0.0.1";
    settings.encryptKey = "loopback key";
    settings.syslogListenPort = io.holdUdpPort();
    settings.trapListenPort = io.holdUdpPort();
    settings.logLocal = true;
    sender = platform::udpOpen();
  }
  void TearDown() override { platform::closeSocket(sender); }

  void start(std::uint16_t destinationPort) {
    settings.destinationPort = destinationPort;
    engine = std::make_unique<tsend::RelayEngine>(
        settings, io, platform::systemClock(), [this](const std::string& t) { log.push_back(t); },
        [this](const std::string& t) { fatal.push_back(t); }, [](const std::string& t) { return t; });
    ASSERT_TRUE(engine->buildKeyStream());
    ASSERT_TRUE(engine->openListeners());
    log.clear();
  }

  void send(int port, const std::string& bytes) {
    platform::udpSendTo(sender, platform::Endpoint{0x7f000001, static_cast<std::uint16_t>(port)}, bytes.data(),
                        bytes.size());
  }

  int count(const std::string& prefix) const {
    int n = 0;
    for (const auto& l : log) n += l.rfind(prefix, 0) == 0;
    return n;
  }

  PollingIo io;
  tsend::TsendSettings settings;
  std::unique_ptr<tsend::RelayEngine> engine;
  std::vector<std::string> log;
  std::vector<std::string> fatal;
  platform::Socket sender = platform::kInvalidSocket;
};

TEST_F(RelayLoopbackTest, DestinationThatNeverReadsStillTakesEveryRecord) {
  Destination destination(Destination::Behaviour::NeverReads);
  start(destination.port());
  for (int batch = 0; batch < 4; ++batch) {
    for (int i = 0; i < 50; ++i) send(settings.syslogListenPort, std::string(4986, 'n'));
    engine->step();
  }
  // Whatever the socket buffers let through was delivered whole, one
  // connection each; nothing blocked.
  EXPECT_GT(count("Message relayed to '127.0.0.1' - 4998 bytes."), 0);
  EXPECT_EQ(count("Message relayed"), static_cast<int>(log.size())) << log.front();
}

TEST_F(RelayLoopbackTest, DestinationThatClosesEveryConnectionLosesNothingQueued) {
  Destination destination(Destination::Behaviour::ClosesAtOnce);
  settings.bufferData = true;
  start(destination.port());
  for (int i = 0; i < 50; ++i) send(settings.syslogListenPort, "<13>record " + std::to_string(i));
  for (int pass = 0; pass < 5; ++pass) engine->step();
  // A record counts as delivered only when send took all of it; the rest
  // stays queued, so relayed and queued records add up to every datagram.
  for (const auto& l : log) {
    EXPECT_TRUE(l.rfind("Message relayed", 0) == 0 || l.rfind("Cannot send to destination.", 0) == 0 ||
                l.rfind("Cannot connect to destination.", 0) == 0)
        << l;
  }
  const int relayed = count("Message relayed to '127.0.0.1' - 24 bytes.") +
                      count("Message relayed to '127.0.0.1' - 25 bytes.");
  EXPECT_EQ(relayed + static_cast<int>(engine->queue().count()), 50);
}

TEST_F(RelayLoopbackTest, FloodOfEverySizeOnBothPorts) {
  settings.bufferData = true;
  settings.logLocal = false;
  // A port held by a socket that does not listen: the destination is down.
  platform::Socket down = platform::tcpBindOnly(0x7f000001, 0);
  ASSERT_NE(down, platform::kInvalidSocket);
  start(platform::localPort(down));
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> size(0, 65507);
  std::uniform_int_distribution<int> byte(0, 255);
  int sent = 0;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 100; ++i) {
      std::string datagram(static_cast<std::size_t>(i % 10 == 0 ? size(random) : size(random) % 600), '\0');
      for (char& c : datagram) c = static_cast<char>(byte(random));
      if (i % 3 == 0 && !datagram.empty()) datagram[0] = 0x30;  // some look like traps
      send(i % 2 ? settings.syslogListenPort : settings.trapListenPort, datagram);
      ++sent;
    }
    engine->step();
  }
  for (int edge : {0, 1, 4986, 4987, 65507}) {
    send(settings.syslogListenPort, std::string(static_cast<std::size_t>(edge), 'e'));
    send(settings.trapListenPort, "\x30" + std::string(static_cast<std::size_t>(edge), 'e'));
  }
  engine->step();
  EXPECT_TRUE(fatal.empty());
  EXPECT_GT(engine->queue().count(), 0u);
  EXPECT_LE(engine->queue().count(), tsend::kQueueSlots);
  EXPECT_GT(engine->failureCount(), 0);
  platform::closeSocket(down);
}

}  // namespace
