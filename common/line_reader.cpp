#include "common/line_reader.h"

namespace common {

LineResult readLine(std::FILE* in, const LineRules& rules, std::string* line) {
  line->clear();
  bool any = false;
  int c;
  while ((c = std::getc(in)) != EOF) {
    any = true;
    if (c == '\n') return LineResult::Line;
    if (c == '\r' && rules.dropCarriageReturns) continue;
    // Characters past the limit are read and dropped, so memory stays bounded
    // whatever the length of the line.
    if (line->size() < rules.maxChars) line->push_back(static_cast<char>(c));
  }
  if (!any) return LineResult::End;
  return rules.takeUnterminatedLast ? LineResult::Line : LineResult::Unterminated;
}

}  // namespace common
