// The check of the syslog destination the user types.
#pragma once

#include <string>

#include "setup/system_services.h"

namespace setup {

// The longest destination text read from the entry field.
constexpr std::size_t kDestinationMax = 255;

// An empty text is refused. Text that inet_addr takes stays as typed;
// any other text is looked up as a host name and replaced by the dotted
// form of its first address. The result must be a dotted-decimal address
// (four groups of at most three digits, each at most 255). Returns false
// when refused; *verified holds the address otherwise.
bool verifyDestination(HostLookup& lookup, const std::string& text, std::string* verified);

}  // namespace setup
