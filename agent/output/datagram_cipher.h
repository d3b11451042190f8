// The seam between the send operation and the cipher library: the
// scrambled "data://" form used when EncryptData is on, and the encrypted
// payload used when a cipher key is loaded (outside Unicode mode).
//
// The send operation holds no cipher until one is given to it; without one
// both steps are left out and the datagram leaves as built.
#pragma once

#include <string>

namespace agent {

class DatagramCipher {
 public:
  virtual ~DatagramCipher() = default;
  // The scrambled form of a whole datagram text, priority included.
  virtual std::string scramble(const std::string& text) = 0;
  // True when a cipher key is loaded, so that datagrams are encrypted.
  virtual bool keyLoaded() const = 0;
  // The loaded key's date text ("AES-256 Key Generation Date: ..."), which
  // the service's start-up message carries; empty without one.
  virtual std::string keyDateText() const { return std::string(); }
  // The encrypted payload made from a datagram (its bytes, the terminating
  // zero byte included); the send operation puts one zero byte after it.
  virtual std::string encryptPayload(const std::string& datagram) = 0;
};

}  // namespace agent
