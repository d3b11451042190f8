/*
 * Compares text without regard to case, converts decimal text to numbers and collapses white
 * space, one byte at a time and independent of the C locale. No function keeps state between
 * calls; toInt narrows the result of toInt64, and collapseWhiteSpace classifies characters through
 * isWhiteSpace.
 */
#include "common/text.h"

#include <climits>

namespace common {

bool equalsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::string::size_type i = 0; i < a.size(); ++i) {
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  }
  return true;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::string::size_type i = 0; i < prefix.size(); ++i) {
    if (foldCase(text[i]) != foldCase(prefix[i])) return false;
  }
  return true;
}

long long toInt64(const std::string& text) {
  std::string::size_type i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  // Steps past one sign of either kind; a second one ends the number, so "+-5" gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Tested before the multiplication, so that value * 10 plus a digit of up to 9 cannot
    // overflow.
    if (value > (LLONG_MAX - 9) / 10) {
      value = LLONG_MAX;
      break;
    }
    value = value * 10 + (text[i] - '0');
  }
  // A saturated value negates to -LLONG_MAX, which is still in range.
  return negative ? -value : value;
}

int toInt(const std::string& text) {
  long long v = toInt64(text);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

bool isInteger(const std::string& text) {
  std::string::size_type i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool isWhiteSpace(char c, bool unicode) {
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return true;
  return !unicode && (c == '\v' || c == '\f');
}

std::string collapseWhiteSpace(const std::string& text, bool unicode) {
  std::string out;
  std::string::size_type n = text.size() < kCollapseInputMax ? text.size() : kCollapseInputMax;
  out.reserve(n);
  // Starting at false lets a leading run yield its blank: "  a \t b " becomes " a b ".
  bool previousWasWhite = false;
  for (std::string::size_type i = 0; i < n; ++i) {
    bool white = isWhiteSpace(text[i], unicode);
    if (!white) {
      out.push_back(text[i]);
    } else if (!previousWasWhite) {
      out.push_back(' ');
    }
    previousWasWhite = white;
  }
  return out;
}

}  // namespace common
