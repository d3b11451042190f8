#include "common/text_file.h"

#include <cstdio>

#include "common/text_mode_reader.h"
#include "platform/stdio_file.h"

namespace common {

bool readWholeFile(const std::string& path, std::string* content) {
  content->clear();
  platform::StdioFile f(path, "rb");
  if (!f) return false;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) content->append(buf, n);
  // A folder of that name opens on some systems and then fails to read.
  return std::ferror(f.get()) == 0;
}

std::string dropCarriageReturnsBeforeLineFeeds(const std::string& raw) {
  std::string text;
  text.reserve(raw.size());
  TextModeReader in(raw);
  for (int c; (c = in.get()) != EOF;) text += static_cast<char>(c);
  return text;
}

}  // namespace common
