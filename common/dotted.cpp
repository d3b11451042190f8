#include "common/dotted.h"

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
      if (++digits > 3) return false;
      value = value * 10 + (text[i] - '0');
      ++i;
    }
    if (digits == 0 || value > 255) return false;
  }
  return i == text.size();
}

}  // namespace common
