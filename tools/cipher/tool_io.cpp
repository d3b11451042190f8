// Whole-file input and output for the cipher tools.
#include "tool_io.h"

#include <cstdio>

#include "platform/stdio_file.h"

namespace ciphertools {

bool readAll(const std::string& path, std::string* content) {
  content->clear();
  platform::StdioFile file;
  std::FILE* in = stdin;
  if (path != "-") {
    // The file is declared outside this block because it must stay open while the loop below reads
    // through its pointer.
    file = platform::StdioFile(path, "rb");
    in = file.get();
  }
  if (!in) return false;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) content->append(buf, n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  return !std::ferror(in);
}

bool writeAll(const std::string& path, const std::string& content) {
  if (path == "-") {
    bool ok = std::fwrite(content.data(), 1, content.size(), stdout) == content.size();
    // The flush stands first so that it runs even after a short write. The same holds for close()
    // below: buffered bytes may fail only then.
    return std::fflush(stdout) == 0 && ok;
  }
  platform::StdioFile out(path, "wb");
  if (!out) return false;
  bool ok = std::fwrite(content.data(), 1, content.size(), out.get()) == content.size();
  return out.close() && ok;
}

std::string withoutTerminator(const std::string& datagram) {
  if (!datagram.empty() && datagram.back() == '\0') return datagram.substr(0, datagram.size() - 1);
  return datagram;
}

}  // namespace ciphertools
