// The "cdat://" encrypted payload form.
#include "common/payload.h"

#include "platform/crypto.h"

namespace common {

namespace {
const char kPayloadPrefix[] = "cdat://";
}

// Repeats the key text up to 32 bytes: "abc" gives ten whole copies and then "ab". Of a longer
// text only the first 32 characters count.
std::string aesKeyFromText(const std::string& keyText) {
  std::string key;
  if (keyText.empty()) return key;
  while (key.size() < platform::kAes256KeySize) key += keyText[key.size() % keyText.size()];
  return key;
}

bool encryptPayload(const std::string& keyDate, const std::string& keyText, const std::string& plain,
                    std::string* payload) {
  payload->clear();
  if (keyText.empty()) return false;
  std::string blocks = plain;
  // No extra block for a whole number of blocks, none at all for an empty text.
  if (blocks.size() % platform::kAesBlockSize != 0)
    blocks.append(platform::kAesBlockSize - blocks.size() % platform::kAesBlockSize, '\0');
  std::string cipher;
  // The cipher text is made aside, so *payload stays empty when the encryption fails.
  if (!platform::aes256EcbEncrypt(aesKeyFromText(keyText), blocks, &cipher)) return false;
  *payload = kPayloadPrefix + keyDate + cipher;
  return true;
}

bool decryptPayload(const std::string& payload, const std::string& keyDate, const std::string& keyText,
                    std::string* plain) {
  plain->clear();
  const std::string head = kPayloadPrefix + keyDate;
  if (keyText.empty() || payload.compare(0, head.size(), head) != 0) return false;
  std::string blocks = payload.substr(head.size());
  // Only a remainder of exactly one byte, and that a zero, is taken as the datagram's closing
  // byte; with any other remainder the rest stays as it is.
  if (blocks.size() % platform::kAesBlockSize == 1 && blocks.back() == '\0') blocks.pop_back();
  std::string text;
  if (!platform::aes256EcbDecrypt(aesKeyFromText(keyText), blocks, &text)) return false;
  std::size_t end = text.size();
  // Zero bytes are dropped from the last block only: a 20-byte text is decrypted to 32 bytes, the
  // limit is 16, and the loop stops at 20.
  const std::size_t lastBlock = end >= platform::kAesBlockSize ? end - platform::kAesBlockSize : 0;
  while (end > lastBlock && text[end - 1] == '\0') --end;
  text.resize(end);
  *plain = std::move(text);
  return true;
}

}  // namespace common
