// A scripted network for the relay engine: datagrams waiting on the bound
// ports, a destination that is up, down or cuts sends short, and a clock
// that moves one second on every quiet wait, as select would.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"
#include "tsend/relay_io.h"

namespace tsendtest {

class FakeRelayIo : public tsend::RelayIo {
 public:
  explicit FakeRelayIo(testsupport::FakeClock& clock) : clock_(clock) {}

  // Scripting.
  std::set<std::uint16_t> busyPorts;
  bool destinationUp = true;
  int sendLimit = -1;  // >= 0: send moves at most this many bytes (-1 in place of 0 means error)
  bool sendFails = false;
  std::uint32_t ownAddressValue = 0x0a000001;
  bool hasOwnAddress = true;
  bool waitFails = false;
  // Called at the start of every wait (a test's way in while a step runs).
  std::function<void()> onWait;

  void datagram(std::uint16_t port, const std::string& bytes, std::uint32_t from = 0x0a000009) {
    pending_[socketOf(port)].push_back({bytes, from});
  }

  // What happened.
  struct Delivered {
    platform::Endpoint to;
    std::string bytes;  // masked, as sent
  };
  std::vector<Delivered> delivered;
  std::vector<int> waitTimeouts;
  int connectAttempts = 0;
  std::vector<std::uint16_t> boundPorts;

  platform::Socket bindUdp(std::uint16_t port) override {
    if (busyPorts.count(port)) return platform::kInvalidSocket;
    boundPorts.push_back(port);
    return socketOf(port);
  }

  int waitReadable(const std::vector<platform::Socket>& sockets, int timeoutMs,
                   std::vector<platform::Socket>* ready) override {
    waitTimeouts.push_back(timeoutMs);
    if (onWait) onWait();
    ready->clear();
    if (waitFails) return -1;
    for (platform::Socket s : sockets) {
      if (!pending_[s].empty()) ready->push_back(s);
    }
    if (ready->empty()) clock_.advanceMs(timeoutMs);
    return static_cast<int>(ready->size());
  }

  int receive(platform::Socket s, void* buffer, std::size_t capacity, std::uint32_t* from) override {
    auto& q = pending_[s];
    if (q.empty()) return -1;
    Incoming in = q.front();
    q.pop_front();
    const std::size_t n = std::min(capacity, in.bytes.size());
    std::copy(in.bytes.data(), in.bytes.data() + n, static_cast<char*>(buffer));
    *from = in.from;
    return static_cast<int>(n);
  }

  tsend::Delivery deliver(const platform::Endpoint& to, const std::string& bytes, int* sent) override {
    ++connectAttempts;
    if (!destinationUp) return tsend::Delivery::NoConnection;
    if (sendFails) {
      *sent = -1;
      return tsend::Delivery::Connected;
    }
    std::string moved = sendLimit >= 0 ? bytes.substr(0, static_cast<std::size_t>(sendLimit)) : bytes;
    *sent = static_cast<int>(moved.size());
    delivered.push_back({to, moved});
    return tsend::Delivery::Connected;
  }

  bool ownAddress(std::uint32_t* address) override {
    if (hasOwnAddress) *address = ownAddressValue;
    return hasOwnAddress;
  }

  static platform::Socket socketOf(std::uint16_t port) { return 100000 + port; }

 private:
  struct Incoming {
    std::string bytes;
    std::uint32_t from;
  };
  testsupport::FakeClock& clock_;
  std::map<platform::Socket, std::deque<Incoming>> pending_;
};

}  // namespace tsendtest
