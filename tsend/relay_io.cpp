#include "tsend/relay_io.h"

namespace tsend {

platform::Socket SystemRelayIo::bindUdp(std::uint16_t port) { return platform::udpBind(0, port); }

int SystemRelayIo::waitReadable(const std::vector<platform::Socket>& sockets, int timeoutMs,
                                std::vector<platform::Socket>* ready) {
  return platform::waitReadable(sockets, timeoutMs, ready);
}

int SystemRelayIo::receive(platform::Socket s, void* buffer, std::size_t capacity, std::uint32_t* from) {
  platform::Endpoint peer;
  const int n = platform::udpReceive(s, buffer, capacity, &peer);
  if (n >= 0 && from != nullptr) *from = peer.address;
  return n;
}

Delivery SystemRelayIo::deliver(const platform::Endpoint& to, const std::string& bytes, int* sent) {
  // A blocking connect, as the relay has always made it: while it waits no
  // datagram is read, and they wait in the socket buffers.
  const platform::Socket s = platform::tcpConnect(to, -1);
  if (s == platform::kInvalidSocket) return Delivery::NoConnection;
  *sent = platform::tcpSend(s, bytes.data(), bytes.size());
  platform::closeSocket(s);
  return Delivery::Connected;
}

bool SystemRelayIo::ownAddress(std::uint32_t* address) { return platform::ownAddress(address); }

}  // namespace tsend
