// The one piece of platform/crypto.h that each target's cryptography gives:
// the block encryption itself. The key and length checks, the same on every
// target, stand once in portable/crypto.cpp.
#pragma once

#include <string>

namespace platform {

// Encrypts or decrypts "in", a non-empty whole number of blocks, with the
// 32-byte key into *out. False when the platform's cryptography fails; *out
// is then left as it was.
bool aes256EcbBlocks(bool encrypt, const std::string& key, const std::string& in, std::string* out);

}  // namespace platform
