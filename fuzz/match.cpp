// Keyword and text match over any pattern and text. Properties: a pattern
// without special characters is found by text match wherever it occurs
// (word edges aside) and by keyword match at the text's start; "^" with
// such a pattern means the text begins with it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/match.h"
#include "common/text.h"
#include "fuzz_support.h"

using fuzzsupport::printable;

namespace {

bool plain(const std::string& p) {
  return !p.empty() && p.find_first_of("^?* ") == std::string::npos && p.find('\0') == std::string::npos;
}

std::string folded(std::string s) {
  for (char& c : s) c = common::foldCase(c);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  const std::string pattern = input.upTo('\0');
  const std::string text = input.upTo('\0');
  const bool k = common::keywordMatch(pattern, text);
  const bool t = common::textMatch(pattern, text);
  const std::string detail = "pattern '" + printable(pattern) + "' text '" + printable(text) + "'";
  if (pattern.empty()) {
    FUZZ_PROPERTY(k && t, "an empty pattern is found in every text: " + detail);
  }
  if (plain(pattern)) {
    const bool occurs = folded(text).find(folded(pattern)) != std::string::npos;
    FUZZ_PROPERTY(t == occurs, detail);
    if (folded(text).compare(0, pattern.size(), folded(pattern)) == 0) FUZZ_PROPERTY(k, detail);
    if (!occurs) FUZZ_PROPERTY(!k, detail);
    const bool anchored = common::keywordMatch("^" + pattern, text);
    FUZZ_PROPERTY(anchored == (folded(text).compare(0, pattern.size(), folded(pattern)) == 0), detail);
  }
  return 0;
}
