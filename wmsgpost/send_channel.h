// What Send needs from the network: the host lookup and one UDP socket per
// message. UdpSendChannel is the real one; tests put a recording one in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net.h"

namespace wmsgpost {

class SendChannel {
 public:
  virtual ~SendChannel() = default;
  // The first IPv4 address of a host name (host byte order).
  virtual bool lookupHost(const std::string& name, std::uint32_t* address) = 0;
  // Opens the message's socket; false when none can be made.
  virtual bool open() = 0;
  // Sends one datagram on the open socket; returns the bytes sent or -1.
  virtual int sendTo(std::uint32_t address, std::uint16_t port, const std::string& datagram) = 0;
  virtual void close() = 0;
};

class UdpSendChannel : public SendChannel {
 public:
  ~UdpSendChannel() override { close(); }
  bool lookupHost(const std::string& name, std::uint32_t* address) override;
  bool open() override;
  int sendTo(std::uint32_t address, std::uint16_t port, const std::string& datagram) override;
  void close() override;

 private:
  platform::Socket socket_ = platform::kInvalidSocket;
};

}  // namespace wmsgpost
