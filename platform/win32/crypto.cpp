// AES-256 ECB behind platform/crypto.h, from BCrypt (Cryptography API: Next
// Generation).
#include "platform/crypto.h"

#include <windows.h>
#include <bcrypt.h>

#include "portable/aes_blocks.h"

namespace platform {

namespace {

// Warnings and errors have the top bit set, which makes them negative as a signed NTSTATUS;
// informational codes count as success.
bool succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

// The length of the key selects the AES variant: 32 bytes give AES-256.
bool aes256EcbBlocks(bool encrypt, const std::string& key, const std::string& in, std::string* out) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (!succeeded(::BCryptOpenAlgorithmProvider(&alg, BCRYPT_AES_ALGORITHM, nullptr, 0))) return false;
  BCRYPT_KEY_HANDLE handle = nullptr;
  // The mode has to be set before the key is made, because the key takes it over from the
  // provider; the provider's default is CBC, which chains the blocks.
  bool ok = succeeded(::BCryptSetProperty(alg, BCRYPT_CHAINING_MODE,
                                          reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                                          sizeof(BCRYPT_CHAIN_MODE_ECB), 0)) &&
            succeeded(::BCryptGenerateSymmetricKey(alg, &handle, nullptr, 0,
                                                   reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())),
                                                   static_cast<ULONG>(key.size()), 0));
  std::string result(in.size(), '\0');
  if (ok) {
    ULONG n = 0;
    auto* input = reinterpret_cast<PUCHAR>(const_cast<char*>(in.data()));
    auto* output = reinterpret_cast<PUCHAR>(&result[0]);
    // No padding flag: the input is whole blocks and must stay that long.
    NTSTATUS status =
        encrypt ? ::BCryptEncrypt(handle, input, static_cast<ULONG>(in.size()), nullptr, nullptr, 0, output,
                                  static_cast<ULONG>(result.size()), &n, 0)
                : ::BCryptDecrypt(handle, input, static_cast<ULONG>(in.size()), nullptr, nullptr, 0, output,
                                  static_cast<ULONG>(result.size()), &n, 0);
    // The output must be as long as the input: 32 bytes in, 32 bytes out.
    ok = succeeded(status) && n == in.size();
  }
  // The handle is still null when setting the mode or making the key failed. The key goes before
  // the provider it came from.
  if (handle) ::BCryptDestroyKey(handle);
  ::BCryptCloseAlgorithmProvider(alg, 0);
  // On failure *out keeps what it held.
  if (ok) *out = std::move(result);
  return ok;
}

}  // namespace platform
