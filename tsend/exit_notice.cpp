/*
 * Builds the argument vector of the exit notice and runs such a vector as a child process.
 */
#include "tsend/exit_notice.h"

#include "platform/process.h"

namespace tsend {

std::vector<std::string> exitNoticeArguments(const std::string& sender, const std::string& destination,
                                             const std::string& baseName, const std::string& text, int severity) {
  std::string quoted = text;
  // Quotes at index 0 to 4997 are replaced; the text is not cut there, so later ones stay.
  for (std::size_t i = 0; i < quoted.size() && i < kExitNoticeTextMax; ++i) {
    if (quoted[i] == '"') quoted[i] = '\'';
  }
  return {sender, destination, "Vormetta " + baseName + ": " + quoted + " - Program exited.",
          std::to_string(severity), std::to_string(kExitNoticeFacility)};
}

void runAndWait(const std::vector<std::string>& argv) {
  platform::ChildProcess child;
  if (child.start(argv)) child.wait(-1);
}

}  // namespace tsend
