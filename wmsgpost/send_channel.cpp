/*
 * Keeps at most one UDP socket, which open() replaces, sendTo() uses and close() gives up;
 * sendTo() needs a successful open() first.
 */
#include "wmsgpost/send_channel.h"

namespace wmsgpost {

bool UdpSendChannel::lookupHost(const std::string& name, std::uint32_t* address) {
  return platform::lookupHost(name, address);
}

bool UdpSendChannel::open() {
  close();
  socket_ = platform::udpOpen();
  return socket_ != platform::kInvalidSocket;
}

int UdpSendChannel::sendTo(std::uint32_t address, std::uint16_t port, const std::string& datagram) {
  platform::Endpoint to;
  to.address = address;
  to.port = port;
  return platform::udpSendTo(socket_, to, datagram.data(), datagram.size());
}

void UdpSendChannel::close() {
  if (socket_ != platform::kInvalidSocket) platform::closeSocket(socket_);
  // Resetting the handle makes a second close harmless, as when the destructor follows close().
  socket_ = platform::kInvalidSocket;
}

}  // namespace wmsgpost
