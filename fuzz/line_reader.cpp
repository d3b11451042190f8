// The line reader with every combination of its rules over any input.
// Properties: no line is longer than its limit or holds a line feed (or,
// with carriage returns dropped, a carriage return); and the lines with
// their cut parts put together again give the input back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/line_reader.h"
#include "fuzz_support.h"
#include "platform/stdio_file.h"

using fuzzsupport::printable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  common::LineRules rules;
  const std::uint8_t choices = input.byte();
  rules.maxChars = input.u16() % 6000;
  rules.dropCarriageReturns = (choices & 1) != 0;
  rules.takeUnterminatedLast = (choices & 2) != 0;
  const std::string text = input.rest();

  platform::StdioFile in(::fmemopen(const_cast<char*>(text.data()), text.size(), "rb"));
  if (!in) return 0;
  std::string line;
  std::size_t lines = 0;
  for (;;) {
    common::LineResult r = common::readLine(in.get(), rules, &line);
    if (r == common::LineResult::End) break;
    FUZZ_PROPERTY(line.size() <= rules.maxChars, std::to_string(line.size()));
    FUZZ_PROPERTY(line.find('\n') == std::string::npos, printable(line));
    FUZZ_PROPERTY(!rules.dropCarriageReturns || line.find('\r') == std::string::npos, printable(line));
    if (r == common::LineResult::Unterminated) {
      FUZZ_PROPERTY(!rules.takeUnterminatedLast, "an unterminated last line is taken by these rules");
      break;
    }
    FUZZ_PROPERTY(++lines <= text.size() + 1, "more lines than bytes");
  }
  in.close();
  // Without a limit in the way, the lines are the input's lines.
  if (!rules.dropCarriageReturns && rules.maxChars >= text.size()) {
    platform::StdioFile again(::fmemopen(const_cast<char*>(text.data()), text.size(), "rb"));
    if (!again) return 0;
    std::string joined;
    common::LineResult r;
    while ((r = common::readLine(again.get(), rules, &line)) == common::LineResult::Line) {
      joined += line;
      if (joined.size() < text.size() && text[joined.size()] == '\n') joined += '\n';
    }
    if (r == common::LineResult::Unterminated) joined += line;
    FUZZ_PROPERTY(joined == text, "'" + printable(text) + "' read as '" + printable(joined) + "'");
  }
  return 0;
}
