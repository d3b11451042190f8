#include "common/program_log_line.h"

#include <cstdio>

namespace common {

namespace {

constexpr const char* kProgramLogTimeFormat = "%Y/%m/%d %H:%M:%S";

}  // namespace

bool appendProgramLogLine(const std::string& path, platform::Clock& clock, const std::string& text) {
  // Text mode: on Windows the line ends in CR LF like every other log there.
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return false;
  std::string line = platform::formatTime(kProgramLogTimeFormat, clock.localTime(clock.now()));
  line += " : ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
  return true;
}

}  // namespace common
