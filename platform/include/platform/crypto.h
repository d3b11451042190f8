// AES-256 block encryption as FIPS-197 defines it, from the platform's own
// cryptography (BCrypt on win32, OpenSSL libcrypto on posix).
//
// Only the electronic code book mode is offered: every 16-byte block is
// encrypted on its own, without chaining, initialisation vector or padding,
// because that is what the encrypted payload format is made of.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

constexpr std::size_t kAesBlockSize = 16;
constexpr std::size_t kAes256KeySize = 32;

// Encrypts or decrypts "in" block by block with the 32-byte key into *out.
// False (and *out empty) when the key is not 32 bytes, the input is not a
// whole number of blocks, or the platform's cryptography fails.
bool aes256EcbEncrypt(const std::string& key, const std::string& in, std::string* out);
bool aes256EcbDecrypt(const std::string& key, const std::string& in, std::string* out);

}  // namespace platform
