// Programs started for the user and left to run on their own (an editor,
// a document reader): shown normally, in a console of their own, never
// killed by us. The dialog programs poll whether one still runs.
//
// A small abstract class so that a dialog's controller can be run against
// a fake in tests; the real one is CreateProcess on win32 and posix_spawnp
// on posix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ProcessRunner {
 public:
  // A started process; 0 is "none".
  using Handle = std::uintptr_t;

  virtual ~ProcessRunner() = default;
  // Starts argv (argv[0] is looked up as the system looks up a command:
  // the program's folder, the system folders, PATH). 0 when it cannot be
  // started; lastError() then tells why.
  virtual Handle start(const std::vector<std::string>& argv) = 0;
  // True while the process has not ended.
  virtual bool running(Handle process) = 0;
  // Lets go of the process; it runs on if it still runs.
  virtual void close(Handle process) = 0;
  virtual unsigned long lastError() = 0;
};

ProcessRunner& systemProcessRunner();

}  // namespace platform
