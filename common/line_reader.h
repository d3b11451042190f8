// Reading text lines the way the programs' files and standard input are
// read: a line ends at a line feed; the first maxChars characters are kept
// and the rest of the line is read and dropped; every other byte value,
// NUL and 0xFF included, is line content.
//
// The variants differ in two choices, given in LineRules: whether carriage
// returns are dropped wherever they stand, and whether a last line that has
// no line feed after it counts as a line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace common {

struct LineRules {
  std::size_t maxChars = 4998;
  bool dropCarriageReturns = true;
  bool takeUnterminatedLast = true;
};

enum class LineResult {
  Line,          // a line ended by a line feed (or an accepted last line)
  Unterminated,  // input ended inside a line that the rules do not take; *line holds it
  End,           // nothing more to read
};

// Reads one line from an open stdio stream into *line (cleared first).
LineResult readLine(std::FILE* in, const LineRules& rules, std::string* line);

}  // namespace common
