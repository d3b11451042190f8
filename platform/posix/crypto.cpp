// AES-256 ECB behind platform/crypto.h, from OpenSSL libcrypto.
//
// libcrypto is opened on the first block encryption rather than linked:
// most runs of the programs never use a key, and a library of this size,
// mapped and relocated at every start, was the largest part of the idle
// agent's resident memory. The functions are declared by OpenSSL's own
// headers, so their types are checked at build time.
#include "platform/crypto.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include <memory>

#include "portable/aes_blocks.h"

#ifndef VM_LIBCRYPTO_NAME
#error "VM_LIBCRYPTO_NAME: the file name of the libcrypto to open (set by platform/CMakeLists.txt)"
#endif

namespace platform {

namespace {

struct Libcrypto {
  decltype(&EVP_CIPHER_CTX_new) ctxNew = nullptr;
  decltype(&EVP_CIPHER_CTX_free) ctxFree = nullptr;
  decltype(&EVP_aes_256_ecb) aes256Ecb = nullptr;
  decltype(&EVP_CipherInit_ex) init = nullptr;
  decltype(&EVP_CIPHER_CTX_set_padding) setPadding = nullptr;
  decltype(&EVP_CipherUpdate) update = nullptr;
  decltype(&EVP_CipherFinal_ex) final = nullptr;
  bool loaded = false;
};

template <typename F>
bool resolve(void* library, const char* name, F* function) {
  *function = reinterpret_cast<F>(::dlsym(library, name));
  return *function != nullptr;
}

// Opened once, on first use, and kept for the life of the process; not
// loaded (every call fails) when the library or one of its functions is
// missing.
const Libcrypto& libcrypto() {
  static const Libcrypto library = [] {
    Libcrypto l;
    void* handle = ::dlopen(VM_LIBCRYPTO_NAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return l;
    l.loaded = resolve(handle, "EVP_CIPHER_CTX_new", &l.ctxNew) &&
               resolve(handle, "EVP_CIPHER_CTX_free", &l.ctxFree) &&
               resolve(handle, "EVP_aes_256_ecb", &l.aes256Ecb) && resolve(handle, "EVP_CipherInit_ex", &l.init) &&
               resolve(handle, "EVP_CIPHER_CTX_set_padding", &l.setPadding) &&
               resolve(handle, "EVP_CipherUpdate", &l.update) && resolve(handle, "EVP_CipherFinal_ex", &l.final);
    return l;
  }();
  return library;
}

}  // namespace

bool aes256EcbBlocks(bool encrypt, const std::string& key, const std::string& in, std::string* out) {
  const Libcrypto& c = libcrypto();
  if (!c.loaded) return false;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(c.ctxFree)> ctx(c.ctxNew(), c.ctxFree);
  if (!ctx) return false;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  if (c.init(ctx.get(), c.aes256Ecb(), nullptr, k, nullptr, encrypt ? 1 : 0) != 1) return false;
  // The input is whole blocks; OpenSSL's own padding would add a block.
  if (c.setPadding(ctx.get(), 0) != 1) return false;
  std::string result(in.size() + kAesBlockSize, '\0');
  auto* o = reinterpret_cast<unsigned char*>(&result[0]);
  int n = 0;
  int tail = 0;
  if (c.update(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) !=
      1)
    return false;
  if (c.final(ctx.get(), o + n, &tail) != 1) return false;
  if (static_cast<std::size_t>(n + tail) != in.size()) return false;
  result.resize(in.size());
  *out = std::move(result);
  return true;
}

}  // namespace platform
