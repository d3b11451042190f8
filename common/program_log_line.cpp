#include "common/program_log_line.h"

#include <cstdio>

#include "platform/stdio_file.h"

namespace common {

namespace {

constexpr const char* kProgramLogTimeFormat = "%Y/%m/%d %H:%M:%S";

}  // namespace

bool appendProgramLogLine(const std::string& path, platform::Clock& clock, const std::string& text) {
  // Text mode: on Windows the line ends in CR LF like every other log there.
  platform::StdioFile f(path, "a");
  if (!f) return false;
  std::string line = platform::formatTime(kProgramLogTimeFormat, clock.localTime(clock.now()));
  line += " : ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), f.get());
  return true;
}

}  // namespace common
