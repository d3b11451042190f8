/*
 * Derives a fixed-length key stream from the key text and XORs records with it; build must have
 * succeeded before mask changes anything.
 */
#include "tsend/key_stream.h"

namespace tsend {

bool KeyStream::build(const std::string& encryptKey) {
  std::string t;
  for (char c : encryptKey) {
    if (!(c == ' ' || (c >= '\t' && c <= '\r'))) t += c;
  }
  if (t.empty()) return false;
  const std::size_t l = t.size();
  for (std::size_t k = 0; k < kKeyStreamLength; ++k) {
    // For the key "AB", l is 2: byte 0 is 0x41 ^ 2 = 0x43, byte 1 is 0x42 ^ 3 = 0x41.
    bytes_[k] = static_cast<std::uint8_t>(static_cast<unsigned char>(t[k % l]) ^ ((l + k) % 256));
  }
  return true;
}

void KeyStream::mask(std::uint8_t* record, std::size_t length) const {
  std::size_t j = length >= kKeyStreamLength ? 0 : length;
  for (std::size_t i = 0; i < length; ++i) {
    record[i] ^= bytes_[j];
    if (++j == kKeyStreamLength) j = 0;
  }
}

void KeyStream::mask(std::string* record) const {
  mask(reinterpret_cast<std::uint8_t*>(&(*record)[0]), record->size());
}

}  // namespace tsend
