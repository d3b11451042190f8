// Destination verification.
#include "setup/destination.h"

#include "common/dotted.h"
#include "platform/net.h"

namespace setup {

bool verifyDestination(HostLookup& lookup, const std::string& text, std::string* verified) {
  if (text.empty()) return false;
  std::string candidate = text;
  std::uint32_t address = 0;
  if (!lookup.inetAddr(text, &address)) {
    if (!lookup.lookupHost(text, &address)) return false;
    candidate = platform::dottedAddress(address);
  }
  // inet_addr also takes "1.2.3" and "0x7f.0.0.1": only the plain
  // dotted-decimal form is a destination.
  if (!common::isStrictDottedQuad(candidate)) return false;
  *verified = candidate;
  return true;
}

}  // namespace setup
