// AES-256 ECB behind platform/crypto.h, from OpenSSL libcrypto.
#include "platform/crypto.h"

#include <openssl/evp.h>

#include <memory>

#include "portable/aes_blocks.h"

namespace platform {

bool aes256EcbBlocks(bool encrypt, const std::string& key, const std::string& in, std::string* out) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) return false;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, k, nullptr, encrypt ? 1 : 0) != 1) return false;
  // The input is whole blocks; OpenSSL's own padding would add a block.
  if (EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) return false;
  std::string result(in.size() + kAesBlockSize, '\0');
  auto* o = reinterpret_cast<unsigned char*>(&result[0]);
  int n = 0;
  int tail = 0;
  if (EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(in.data()),
                       static_cast<int>(in.size())) != 1)
    return false;
  if (EVP_CipherFinal_ex(ctx.get(), o + n, &tail) != 1) return false;
  if (static_cast<std::size_t>(n + tail) != in.size()) return false;
  result.resize(in.size());
  *out = std::move(result);
  return true;
}

}  // namespace platform
