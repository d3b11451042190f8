#include "agent/output/key_file_cipher.h"

#include "common/payload.h"
#include "common/scramble.h"

namespace agent {

std::string KeyFileCipher::scramble(const std::string& text) { return common::scrambleText(text, clock_); }

std::string KeyFileCipher::keyDateText() const {
  std::string text;
  if (!key_.loaded() || !common::keyDateText(key_, clock_, &text)) return std::string();
  return text;
}

std::string KeyFileCipher::encryptPayload(const std::string& datagram) {
  // The datagram's terminating zero byte is not part of the text: a text of
  // 16 characters is one block, as the receiver counts it.
  std::string text = datagram;
  if (!text.empty() && text.back() == '\0') text.pop_back();
  std::string payload;
  // Should the platform's cryptography fail, nothing of the text leaves in
  // the clear: the payload stays empty and the datagram is only its zero byte.
  common::encryptPayload(key_.date, key_.text, text, &payload);
  return payload;
}

std::unique_ptr<DatagramCipher> loadCipherKey(const std::string& keyFile, MessageSink&, platform::Clock& clock) {
  return std::make_unique<KeyFileCipher>(common::loadKeyFile(keyFile), clock);
}

}  // namespace agent
