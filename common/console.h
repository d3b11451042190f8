// Standard output as the console programs use it: usage texts, banners,
// warnings of the check run, "ERROR: " lines and the echo of sent messages.
// Tests put a recording console in its place.
#pragma once

#include <string>

namespace common {

class Console {
 public:
  virtual ~Console() = default;
  // Writes the text as it stands (every byte, NUL included) and flushes, so
  // that what the program printed is visible even if it is killed next, and
  // the dots of a stopping service appear one by one.
  virtual void print(const std::string& text) = 0;
};

// The process's standard output.
Console& standardOutput();

}  // namespace common
