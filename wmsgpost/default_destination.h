// The destination the Send To box starts with: the DestinationAddress of an
// agent configuration beside the program, else 127.0.0.1.
#pragma once

#include <string>

namespace wmsgpost {

// The folder of a program file: backslashes turned into slashes, cut at the
// last slash ("" when there is none).
std::string programFolder(const std::string& programFile);

// Looks in the program's folder for TQ-sysmsg.cnf, and only when that does
// not exist for TZ-sysmsg.cnf. Each line counts with its first 98
// characters; the first line whose first two words are DestinationAddress
// (in any case) and a value gives the value. A last line without a line
// feed is not looked at.
std::string defaultDestination(const std::string& programFile);

}  // namespace wmsgpost
