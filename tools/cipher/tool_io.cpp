// Whole-file input and output for the cipher tools.
#include "tool_io.h"

#include <cstdio>

namespace ciphertools {

bool readAll(const std::string& path, std::string* content) {
  content->clear();
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!in) return false;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) content->append(buf, n);
  bool ok = !std::ferror(in);
  if (in != stdin) std::fclose(in);
  return ok;
}

bool writeAll(const std::string& path, const std::string& content) {
  std::FILE* out = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(content.data(), 1, content.size(), out) == content.size();
  if (out == stdout) {
    ok = std::fflush(out) == 0 && ok;
  } else {
    ok = std::fclose(out) == 0 && ok;
  }
  return ok;
}

std::string withoutTerminator(const std::string& datagram) {
  if (!datagram.empty() && datagram.back() == '\0') return datagram.substr(0, datagram.size() - 1);
  return datagram;
}

}  // namespace ciphertools
