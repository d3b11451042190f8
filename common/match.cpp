#include "common/match.h"

#include "common/text.h"

namespace common {

bool keywordMatch(const char* pattern, const char* text) {
  if (!pattern || !text) return false;
  bool anchored = false;
  if (*pattern == '^') {
    anchored = true;
    ++pattern;
  }
  const char* restart = pattern;
  const char* p = pattern;
  const char* t = text;
  while (*p && *t) {
    if (foldCase(*p) == foldCase(*t) || *p == '?') {
      ++p;
      ++t;
    } else if (*p == '*') {
      restart = ++p;
    } else {
      if (anchored) return false;
      p = restart;
      if (*p && foldCase(*p) == foldCase(*t)) ++p;
      ++t;
    }
  }
  return *p == '\0';
}

bool textMatch(const char* pattern, const char* text) {
  if (!pattern || !text) return false;
  bool anchored = false;
  const char* restart = pattern;
  const char* p = pattern;
  if (*pattern == '^') {
    anchored = true;
    restart = p = pattern + 1;
  } else if (*pattern == ' ') {
    // The first attempt, at the very start of the text, ignores the blank;
    // every later attempt restarts with it and so needs a blank in the text.
    p = pattern + 1;
  }
  const char* s = text;
  const char* t = text;
  while (*p && *t) {
    if (foldCase(*t) == foldCase(*p) || *p == '?') {
      ++p;
      ++t;
    } else if (*p == '*') {
      anchored = false;
      restart = ++p;
    } else {
      if (anchored) return false;
      p = restart;
      t = ++s;
    }
  }
  return *p == '\0' || (p[0] == ' ' && p[1] == '\0');
}

}  // namespace common
