// Loading the cipher key file at start-up.
#pragma once

#include <memory>
#include <string>

#include "agent/datagram_cipher.h"
#include "agent/message_sink.h"

namespace agent {

// The cipher for the send operation, made from the key file; null when
// there is none, and the datagrams then leave as built.
std::unique_ptr<DatagramCipher> loadCipherKey(const std::string& keyFile, MessageSink& sink);

}  // namespace agent
