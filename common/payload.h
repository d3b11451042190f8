// The encrypted payload form "cdat://": the key date text, then the plain
// text as AES-256 cipher blocks made with a key built from the key text.
#pragma once

#include <string>

namespace common {

// The 32-byte AES key: the key text's characters over and over. Empty when
// the key text is empty.
std::string aesKeyFromText(const std::string& keyText);

// "cdat://" + keyDate + one 16-byte cipher block per started 16 bytes of
// plain text (the last one completed with zero bytes): 7 + date length + 16
// per block bytes, zero bytes among them. False when the key text is empty
// or the platform's cryptography fails; *payload is then empty.
bool encryptPayload(const std::string& keyDate, const std::string& keyText, const std::string& plain,
                    std::string* payload);

// What the receiving end does: checks the "cdat://" + keyDate head, decrypts
// the blocks and drops the zero bytes that complete the last block. One zero
// byte after the blocks (as the datagram carries it) is allowed. False when
// the head does not match or the rest is not whole blocks.
bool decryptPayload(const std::string& payload, const std::string& keyDate, const std::string& keyText,
                    std::string* plain);

}  // namespace common
