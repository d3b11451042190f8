// The strict dotted-quad check that follows inet_addr() wherever an IPv4
// address is read: inet_addr also takes "1.2.3" or "0x7f.0.0.1", which the
// system refuses. And the host resolution built on it, which the agent's
// destination address and msgpost's host argument share.
#pragma once

#include <cstdint>
#include <string>

namespace common {

// Begins with a digit; four groups of one to three decimal digits, each at
// most 255, separated by single dots and nothing else.
bool isStrictDottedQuad(const std::string& text);

enum class HostResolution {
  Resolved,
  InvalidAddress,  // inet_addr takes the text, but it is no strict dotted quad
  UnknownHost,     // the name lookup failed
};

// A host text as an IPv4 address (host byte order) and its dotted text.
// Text that inet_addr takes must also be a strict dotted quad and is then
// its own dotted text; any other text is a host name, looked up once, and
// the dotted text is that of the address found. *address and *dotted are
// set only for HostResolution::Resolved.
HostResolution resolveHost(const std::string& host, std::uint32_t* address, std::string* dotted);

}  // namespace common
