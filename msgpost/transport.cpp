/*
 * Holds at most one socket, with kInvalidSocket meaning none.
 */
#include "msgpost/transport.h"

namespace msgpost {

bool UdpTransport::open() {
  // Keeps a second open from leaking the first socket.
  close();
  socket_ = platform::udpOpen();
  return socket_ != platform::kInvalidSocket;
}

int UdpTransport::sendTo(const platform::Endpoint& to, const std::string& datagram) {
  return platform::udpSendTo(socket_, to, datagram.data(), datagram.size());
}

int UdpTransport::lastError() { return platform::lastNetError(); }

void UdpTransport::close() {
  // Lets the destructor follow an explicit close without closing twice.
  if (socket_ == platform::kInvalidSocket) return;
  platform::closeSocket(socket_);
  socket_ = platform::kInvalidSocket;
}

}  // namespace msgpost
