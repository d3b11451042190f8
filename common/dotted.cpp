/*
 * Parses dotted quads by hand in one left-to-right pass, and uses that to stop short or
 * hexadecimal forms before a name lookup is tried.
 */
#include "common/dotted.h"

#include "platform/net.h"

namespace common {

bool isStrictDottedQuad(const std::string& text) {
  std::string::size_type i = 0;
  for (int group = 0; group < 4; ++group) {
    if (group > 0) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
    int digits = 0;
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // Stopping at a fourth digit keeps value at 999 or less, so it cannot overflow; leading
      // zeros pass, as in 001.
      if (++digits > 3) return false;
      value = value * 10 + (text[i] - '0');
      ++i;
    }
    if (digits == 0 || value > 255) return false;
  }
  return i == text.size();
}

HostResolution resolveHost(const std::string& host, std::uint32_t* address, std::string* dotted) {
  std::uint32_t a = 0;
  if (platform::inetAddr(host, &a)) {
    if (!isStrictDottedQuad(host)) return HostResolution::InvalidAddress;
    *address = a;
    *dotted = host;
    return HostResolution::Resolved;
  }
  if (!platform::lookupHost(host, &a)) return HostResolution::UnknownHost;
  *address = a;
  *dotted = platform::dottedAddress(a);
  return HostResolution::Resolved;
}

}  // namespace common
