#include "agent/cipher_key.h"

namespace agent {

// No cipher library is built in yet: no key is loaded, nothing is scrambled
// or encrypted.
std::unique_ptr<DatagramCipher> loadCipherKey(const std::string&, MessageSink&) { return nullptr; }

}  // namespace agent
