// Hexadecimal helpers for the cipher tests.
#pragma once

#include <string>

namespace ciphertest {

// An odd last digit is dropped: "4f5" gives the single byte 0x4f.
inline std::string fromHex(const std::string& hex) {
  std::string out;
  for (std::size_t k = 0; k + 1 < hex.size(); k += 2) out += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
  return out;
}

inline std::string toHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // unsigned char keeps bytes from 0x80 up from becoming negative indexes: 0xaf gives 10 and 15,
  // so "af".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace ciphertest
