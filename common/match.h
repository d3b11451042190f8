// The two small pattern searches used by keyword rules, MatchAddress,
// descriptions and the dump. Both answer "does the pattern occur anywhere
// in the text", comparing A-Z without regard to case.
//
//   "^"  at the start anchors the search to the start of the text
//   "?"  matches any one character
//   "*"  sets a restart point
//
// keywordMatch never back-tracks: after a mismatch it restarts the pattern
// at the restart point and goes on from the next text character, so 'aab'
// is not found in 'aaab'. Its anchor outlives a "*".
//
// textMatch really restarts (from the character after the previous attempt's
// start), a "*" ends its anchor, and blanks at its ends are word edges:
// ' fail' needs the text start or a blank before the word, 'fail ' a blank
// or the text end after it.
#pragma once

#include <string>

namespace common {

bool keywordMatch(const char* pattern, const char* text);
bool textMatch(const char* pattern, const char* text);

inline bool keywordMatch(const std::string& pattern, const std::string& text) {
  return keywordMatch(pattern.c_str(), text.c_str());
}
inline bool textMatch(const std::string& pattern, const std::string& text) {
  return textMatch(pattern.c_str(), text.c_str());
}

}  // namespace common
