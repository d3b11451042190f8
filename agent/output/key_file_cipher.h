// Loading the cipher key file, at every start and after a key exchange, into
// the cipher that the send operation uses.
#pragma once

#include <memory>
#include <string>

#include "agent/output/datagram_cipher.h"
#include "agent/output/message_sink.h"
#include "common/key_file.h"
#include "platform/clock.h"

namespace agent {

// The scrambler and, when the key file holds a key, the payload encryption.
class KeyFileCipher : public DatagramCipher {
 public:
  KeyFileCipher(common::CipherKey key, platform::Clock& clock) : key_(std::move(key)), clock_(clock) {}
  std::string scramble(const std::string& text) override;
  bool keyLoaded() const override { return key_.loaded(); }
  std::string keyDateText() const override;
  std::string encryptPayload(const std::string& datagram) override;
  const common::CipherKey& key() const { return key_; }

 private:
  common::CipherKey key_;
  platform::Clock& clock_;
};

// The cipher for the send operation, made from the key file. It is always
// there, since scrambling needs no key; a missing, unreadable or short key
// file only leaves the key out, and that is not reported.
std::unique_ptr<DatagramCipher> loadCipherKey(const std::string& keyFile, MessageSink& sink,
                                              platform::Clock& clock = platform::systemClock());

}  // namespace agent
