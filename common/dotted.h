// The strict dotted-quad check that follows inet_addr() wherever an IPv4
// address is read: inet_addr also takes "1.2.3" or "0x7f.0.0.1", which the
// system refuses.
#pragma once

#include <string>

namespace common {

// Begins with a digit; four groups of one to three decimal digits, each at
// most 255, separated by single dots and nothing else.
bool isStrictDottedQuad(const std::string& text);

}  // namespace common
