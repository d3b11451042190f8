// The checks of platform/crypto.h before the target's block encryption.
#include "platform/crypto.h"

#include "portable/aes_blocks.h"

namespace platform {

namespace {

// Clears *out before the checks, so a refused call leaves it empty; "in" must therefore be a
// different string from *out.
bool aes256Ecb(bool encrypt, const std::string& key, const std::string& in, std::string* out) {
  out->clear();
  if (key.size() != kAes256KeySize || in.size() % kAesBlockSize != 0) return false;
  // aes256EcbBlocks takes no empty input, so an empty text succeeds here with empty output.
  if (in.empty()) return true;
  return aes256EcbBlocks(encrypt, key, in, out);
}

}  // namespace

bool aes256EcbEncrypt(const std::string& key, const std::string& in, std::string* out) {
  return aes256Ecb(true, key, in, out);
}

bool aes256EcbDecrypt(const std::string& key, const std::string& in, std::string* out) {
  return aes256Ecb(false, key, in, out);
}

}  // namespace platform
