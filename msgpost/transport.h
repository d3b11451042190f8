// What msgpost needs of its socket, as an interface so that tests can make
// sends fail or come up short: open an unbound UDP socket, send datagrams,
// read the last error, close.
#pragma once

#include <string>

#include "common/console.h"
#include "platform/net.h"

namespace msgpost {

class Transport {
 public:
  virtual ~Transport() = default;
  virtual bool open() = 0;
  // Bytes sent, or -1.
  virtual int sendTo(const platform::Endpoint& to, const std::string& datagram) = 0;
  // The socket error code of the last call.
  virtual int lastError() = 0;
  virtual void close() = 0;
};

// The real UDP socket through platform/net.h.
class UdpTransport : public Transport {
 public:
  ~UdpTransport() override { close(); }
  bool open() override;
  int sendTo(const platform::Endpoint& to, const std::string& datagram) override;
  int lastError() override;
  void close() override;

 private:
  platform::Socket socket_ = platform::kInvalidSocket;
};

// Where msgpost's texts go (standard output in the program).
using common::Console;

}  // namespace msgpost
