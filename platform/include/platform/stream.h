// Byte-stream connections to a receiver: plain TCP, or TLS over TCP with
// the receiver's certificate checked against a CA file (OpenSSL on posix,
// Schannel and the CryptoAPI on win32).
//
// A connection is used by one thread at a time. Every call has a bound on
// its wait, so a receiver that stops reading cannot hold the caller for
// longer than the time-out it gave.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/net.h"

namespace platform {

struct TlsSettings {
  // PEM file with the certificates trusted for the receiver. Required: there
  // is no way to connect without checking the receiver.
  std::string caFile;
  // The name or dotted address the receiver's certificate must carry.
  std::string serverName;
  // Optional client certificate and its key (PEM), for receivers that ask.
  std::string certFile;
  std::string keyFile;
};

class StreamConnection {
 public:
  virtual ~StreamConnection() = default;
  // Sends every byte or fails. Returns false when the connection is broken
  // or the peer did not take the bytes within timeoutMs; *error then says why.
  virtual bool sendAll(const void* data, std::size_t length, int timeoutMs, std::string* error) = 0;
  // True when the peer has closed or reset the connection (checked without
  // waiting; bytes the peer sent are read and dropped).
  virtual bool peerClosed() = 0;
};

// Connects within timeoutMs. Returns null with the reason in *error (for
// TLS: the handshake's or the certificate check's reason, e.g. the
// certificate does not chain to the CA file, has expired, or names another
// host; a protocol below TLS 1.2 is refused).
std::unique_ptr<StreamConnection> connectTcpStream(const Endpoint& to, int timeoutMs, std::string* error);
std::unique_ptr<StreamConnection> connectTlsStream(const Endpoint& to, const TlsSettings& tls, int timeoutMs,
                                                   std::string* error);

}  // namespace platform
