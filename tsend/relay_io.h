// What the relay engine needs of the network, as one small class so that
// tests can put scripted datagrams, quiet seconds and failing destinations
// in its place. SystemRelayIo is the real one (platform/net.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net.h"

namespace tsend {

enum class Delivery {
  NoConnection,  // no socket, or the destination refused or could not be reached
  Connected,     // connected and send was called; see the sent count
};

class RelayIo {
 public:
  virtual ~RelayIo() = default;
  // A UDP socket bound to any local address at `port`, or kInvalidSocket.
  virtual platform::Socket bindUdp(std::uint16_t port) = 0;
  // select(): the readable sockets in *ready; the count, 0 on time-out, -1 on error.
  virtual int waitReadable(const std::vector<platform::Socket>& sockets, int timeoutMs,
                           std::vector<platform::Socket>* ready) = 0;
  // One datagram; its length (0 for an empty one) or -1. *from in host order.
  virtual int receive(platform::Socket s, void* buffer, std::size_t capacity, std::uint32_t* from) = 0;
  // One connection: connect, one send of all the bytes, close. *sent is
  // what send returned (-1 on error).
  virtual Delivery deliver(const platform::Endpoint& to, const std::string& bytes, int* sent) = 0;
  // The first address of the local host name.
  virtual bool ownAddress(std::uint32_t* address) = 0;
};

class SystemRelayIo : public RelayIo {
 public:
  platform::Socket bindUdp(std::uint16_t port) override;
  int waitReadable(const std::vector<platform::Socket>& sockets, int timeoutMs,
                   std::vector<platform::Socket>* ready) override;
  int receive(platform::Socket s, void* buffer, std::size_t capacity, std::uint32_t* from) override;
  Delivery deliver(const platform::Endpoint& to, const std::string& bytes, int* sent) override;
  bool ownAddress(std::uint32_t* address) override;
};

}  // namespace tsend
