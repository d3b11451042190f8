#include "common/text_file.h"

#include <cstdio>

namespace common {

bool readWholeFile(const std::string& path, std::string* content) {
  content->clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content->append(buf, n);
  // A folder of that name opens on some systems and then fails to read.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return !failed;
}

std::string dropCarriageReturnsBeforeLineFeeds(const std::string& raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

}  // namespace common
