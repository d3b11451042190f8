// What the command line of QX-tsend asks for. Command words are whole words
// after a leading "-" or "/", compared without regard to case; only "fore"
// needs no more than its first four letters.
#pragma once

#include <string>
#include <vector>

namespace tsend {

enum class Command { Service, Usage, Install, Remove, Mode, Start, Stop, Permit, Foreground };

// args[0] is the program; -mode takes exactly one value (two arguments).
Command parseCommandLine(const std::vector<std::string>& args);

// The usage text that follows the banner, filled with argument 0.
std::string usageLines(const std::string& argument0);

}  // namespace tsend
