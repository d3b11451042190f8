// Small text helpers shared by every program: case folding of A-Z only,
// comparisons without regard to case, and the standard decimal conversion.
#pragma once

#include <string>

namespace common {

// Folds A-Z onto a-z; every other byte, 0x80 and up included, stays.
inline char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(const std::string& a, const std::string& b);
// True when text begins with prefix, compared without regard to case.
bool startsWithNoCase(const std::string& text, const std::string& prefix);

// The standard decimal conversion (atoi): optional leading white space, an
// optional sign, then the leading digits; "12ab" is 12, "ab" is 0. Values
// beyond the int range saturate instead of overflowing.
int toInt(const std::string& text);
long long toInt64(const std::string& text);

// One optional '+' or '-', then only decimal digits. An empty value and a
// lone sign count as integers (of value 0).
bool isInteger(const std::string& text);

// How many input characters the white-space collapse looks at.
constexpr std::string::size_type kCollapseInputMax = 2498;

// True for the white-space set of the configuration and the output texts:
// blank, tab, line feed, vertical tab, form feed and carriage return; in
// Unicode mode only blank, tab, line feed and carriage return.
bool isWhiteSpace(char c, bool unicode);

// The white-space collapse: every run of white space becomes one blank,
// also at the start and at the end of the text (nothing is trimmed). Only
// the first 2498 characters of the text are looked at.
std::string collapseWhiteSpace(const std::string& text, bool unicode);

}  // namespace common
