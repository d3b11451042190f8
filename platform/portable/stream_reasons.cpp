/*
 * Builds the messages for a TLS stream that cannot be connected, secured or written to, and works
 * out some facts behind them. Messages that name a destination spell it through endpointText, so
 * it reads alike in each. receiverRefusedModernProtocol turns raw handshake bytes into a protocol
 * name that fits oldProtocolText, or an empty name for an alert, the case noModernProtocolText
 * words. Nothing is kept between calls.
 */
#include "portable/stream_reasons.h"

#include "platform/clock.h"

namespace platform {

int remainingMs(std::int64_t deadline) {
  std::int64_t left = deadline - systemClock().monotonicMs();
  // A deadline already passed gives 0, since calls such as poll take a negative timeout as a wait
  // without limit.
  return left <= 0 ? 0 : static_cast<int>(left);
}

std::string endpointText(const Endpoint& to) { return dottedAddress(to.address) + ":" + std::to_string(to.port); }

std::string connectFailedText(const Endpoint& to, const std::string& detail) {
  return "cannot connect to " + endpointText(to) + ": " + detail;
}

std::string certificateRefusedText(const Endpoint& to, CertificateRefusal reason, const std::string& serverName,
                                   const std::string& detail) {
  std::string why;
  // There is no default case, so a compiler that warns about unhandled enumerators can point at a
  // new one; without a case its reason would be empty.
  switch (reason) {
    case CertificateRefusal::Untrusted:
      why = "the receiver's certificate does not chain to a certificate of the CA file";
      break;
    case CertificateRefusal::Expired:
      why = "the receiver's certificate has expired";
      break;
    case CertificateRefusal::NotYetValid:
      why = "the receiver's certificate is not valid yet";
      break;
    case CertificateRefusal::WrongName:
      why = "the receiver's certificate is not for " + serverName;
      break;
    case CertificateRefusal::Other:
      why = "the receiver's certificate was refused";
      break;
  }
  if (!detail.empty()) why += " (" + detail + ")";
  return "TLS connection to " + endpointText(to) + " refused: " + why;
}

std::string oldProtocolText(const Endpoint& to, const std::string& protocol) {
  return "TLS connection to " + endpointText(to) + " refused: the receiver chose " + protocol +
         "; TLS 1.2 or newer is required";
}

std::string noModernProtocolText(const Endpoint& to, const std::string& detail) {
  return "TLS connection to " + endpointText(to) +
         " refused: the receiver offers nothing from TLS 1.2 on; TLS 1.2 or newer is required" +
         (detail.empty() ? std::string() : " (" + detail + ")");
}

std::string handshakeFailedText(const Endpoint& to, const std::string& detail) {
  return "TLS handshake with " + endpointText(to) + " failed: " + detail;
}

std::string handshakeEndedByReceiverText() {
  return "the receiver closed the connection during the handshake (it may offer nothing from TLS 1.2 on, "
         "or refuse this client)";
}

std::string timedOutText(const Endpoint& to, int timeoutMs) {
  return "no reply from " + endpointText(to) + " within " + std::to_string(timeoutMs) + " ms";
}

std::string sendTimedOutText(const Endpoint& to, int timeoutMs) {
  return "cannot send to " + endpointText(to) + ": the receiver did not take the bytes within " +
         std::to_string(timeoutMs) + " ms";
}

std::string sendFailedText(const Endpoint& to, const std::string& detail) {
  return "cannot send to " + endpointText(to) + ": " + detail;
}

bool receiverRefusedModernProtocol(const std::string& firstBytes, std::string* chosen) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(firstBytes[i]); };
  // Cleared before any return, so a false result and the alert case both leave it empty.
  chosen->clear();
  // Seven bytes reach the alert's description: five of record header, the level at 5, the
  // description at 6.
  if (firstBytes.size() < 7) return false;
  // A record: type, version (2), length (2), then its body.
  const unsigned char type = byte(0);
  if (type == 21) {
    // An alert: level, description; 70 is protocol_version.
    return byte(6) == 70;
  }
  // A handshake record holding a ServerHello (2): type, length (3), version (2).
  if (type != 22 || firstBytes.size() < 11 || byte(5) != 2) return false;
  // The version is big-endian after the five-byte record header and the four-byte handshake
  // header: bytes 03 01 give 0x0301, TLS 1.0.
  const unsigned version = (static_cast<unsigned>(byte(9)) << 8) | byte(10);
  // 0x0303 is TLS 1.2; a TLS 1.3 ServerHello carries the same value in this field, so it passes
  // here too.
  if (version >= 0x0303) return false;
  switch (version) {
    case 0x0302: *chosen = "TLS 1.1"; break;
    case 0x0301: *chosen = "TLS 1.0"; break;
    case 0x0300: *chosen = "SSL 3.0"; break;
    default: *chosen = "an unknown protocol"; break;
  }
  return true;
}

bool parseDottedQuad(const std::string& name, std::uint32_t* address) {
  std::uint32_t value = 0;
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4) {
    std::size_t start = i;
    unsigned part = 0;
    // At most three digits are taken, so part stays below 1000; a fourth digit then fails as a
    // missing dot or as trailing text.
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - start < 3) {
      part = part * 10 + static_cast<unsigned>(name[i] - '0');
      ++i;
    }
    if (i == start || part > 255) return false;
    // A leading zero would read as octal to inet_addr: not a plain spelling.
    if (i - start > 1 && name[start] == '0') return false;
    value = (value << 8) | part;
    ++parts;
    if (parts < 4) {
      if (i >= name.size() || name[i] != '.') return false;
      ++i;
    }
  }
  if (i != name.size()) return false;
  *address = value;
  return true;
}

std::string effectiveServerName(const Endpoint& to, const std::string& serverName) {
  return serverName.empty() ? dottedAddress(to.address) : serverName;
}

}  // namespace platform
