// What both targets' stream connections share: the texts that say why a
// connection failed or was refused, so a refusal reads the same whether
// OpenSSL or Schannel found it, and the test for a server name that is a
// dotted address (checked against the certificate's IP names, not its DNS
// names).
#pragma once

#include <cstdint>
#include <string>

#include "platform/net.h"

namespace platform {

// Why the receiver's certificate was refused.
enum class CertificateRefusal {
  Untrusted,     // does not chain to a certificate of the CA file
  Expired,       // its time of validity is over
  NotYetValid,   // its time of validity has not begun
  WrongName,     // names neither the server name nor its address
  Other,         // any other fault of the chain (detail given)
};

// The milliseconds left until a deadline on the system's monotonic clock
// (systemClock().monotonicMs()), never below 0.
int remainingMs(std::int64_t deadline);

// "127.0.0.1:6514"
std::string endpointText(const Endpoint& to);

// "cannot connect to 127.0.0.1:6514: <detail>"
std::string connectFailedText(const Endpoint& to, const std::string& detail);
// "TLS connection to 127.0.0.1:6514 refused: the receiver's certificate has expired", ...
std::string certificateRefusedText(const Endpoint& to, CertificateRefusal reason, const std::string& serverName,
                                   const std::string& detail = std::string());
// "TLS connection to 127.0.0.1:6514 refused: the receiver chose TLS 1.0; TLS 1.2 or newer is required"
std::string oldProtocolText(const Endpoint& to, const std::string& protocol);
// "TLS connection to 127.0.0.1:6514 refused: the receiver offers nothing from
// TLS 1.2 on; TLS 1.2 or newer is required (<detail>)"
std::string noModernProtocolText(const Endpoint& to, const std::string& detail);
// "TLS handshake with 127.0.0.1:6514 failed: <detail>"
std::string handshakeFailedText(const Endpoint& to, const std::string& detail);
// Why a handshake failed when the receiver just closed the connection:
// TLS receivers do that, without an alert, when they offer no protocol the
// client takes or refuse the client.
std::string handshakeEndedByReceiverText();
// "no reply from 127.0.0.1:6514 within N ms" (connection and handshake)
std::string timedOutText(const Endpoint& to, int timeoutMs);
// "cannot send to 127.0.0.1:6514: the receiver did not take the bytes within N ms"
std::string sendTimedOutText(const Endpoint& to, int timeoutMs);
// "cannot send to 127.0.0.1:6514: <detail>"
std::string sendFailedText(const Endpoint& to, const std::string& detail);

// What the receiver's first bytes in a handshake say about the protocol,
// for a TLS library that does not say why a handshake failed: true when
// they are a ServerHello choosing a version below TLS 1.2 (*chosen is then
// "TLS 1.1", "TLS 1.0" or "SSL 3.0") or a protocol_version alert (*chosen
// empty).
bool receiverRefusedModernProtocol(const std::string& firstBytes, std::string* chosen);

// True when name is four decimal numbers 0..255 joined by dots (no other
// spelling): *address then holds it in host byte order.
bool parseDottedQuad(const std::string& name, std::uint32_t* address);

// The server name a connection checks: the configured one, or the
// destination's dotted address when none is set.
std::string effectiveServerName(const Endpoint& to, const std::string& serverName);

}  // namespace platform
