// Standard output as the agent uses it: warnings of the check run, the
// "ERROR: " lines of the error report and the console echo of sent
// messages. Tests put a recording console in its place.
#pragma once

#include <string>

namespace agent {

class Console {
 public:
  virtual ~Console() = default;
  // Writes the text as it stands (every byte, NUL included) and flushes, so
  // that what the agent printed is visible even if it is killed next.
  virtual void print(const std::string& text) = 0;
};

// The process's standard output.
class StdoutConsole : public Console {
 public:
  void print(const std::string& text) override;
};

}  // namespace agent
