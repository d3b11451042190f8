// What the tests of the real dialog programs under Wine share: the X display
// check, the screenshot folder and a run of vm-ui.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "test_support.h"

namespace testsupport {

// Why the dialog tests cannot run here, or nullptr when an X display is set.
inline const char* missingDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') return nullptr;
  return "no X display: the dialog tests need one. scripts/test starts Xvfb for them; by hand run "
         "'Xvfb :N -screen 0 1280x1024x24 &' and set DISPLAY=:N";
}

#ifdef VM_SCREENSHOT_DIR
// Where a screenshot of the build goes, as a Windows path (Wine's Z: drive).
inline std::string screenshotFile(const std::string& name) {
  const std::string folder = VM_SCREENSHOT_DIR;
  platform::makeDirectory("Z:" + folder);
  return "Z:" + folder + "/" + name;
}
#endif

// Runs vm-ui with its options and steps, its output into outputFile, for at
// most processTimeoutMs; returns its output lines and its exit status in
// *status.
inline std::vector<std::string> runVmUi(const std::vector<std::string>& options, const std::vector<std::string>& steps,
                                        const std::string& outputFile, int processTimeoutMs, int* status) {
  std::vector<std::string> argv = {programFile("vm-ui")};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), steps.begin(), steps.end());
  platform::ProcessOptions processOptions;
  processOptions.stdoutPath = outputFile;
  *status = platform::runProcess(argv, processOptions, processTimeoutMs);
  return splitLines(readFile(outputFile));
}

}  // namespace testsupport
