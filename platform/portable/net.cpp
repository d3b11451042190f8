// The parts of platform/net.h that are the same on every target.
#include "platform/net.h"

#include <cstdio>

namespace platform {

namespace {
NameResolver* g_resolver = nullptr;
}  // namespace

void setNameResolver(NameResolver* resolver) { g_resolver = resolver; }
NameResolver* nameResolver() { return g_resolver; }

std::string dottedAddress(std::uint32_t address) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (address >> 24) & 255, (address >> 16) & 255,
                (address >> 8) & 255, address & 255);
  return buf;
}

bool ownAddress(std::uint32_t* address) {
  std::string name = hostName();
  return !name.empty() && lookupHost(name, address);
}

}  // namespace platform
