// The parts of platform/process.h that are the same on every target.
#include "platform/process.h"

namespace platform {

std::string quoteWindowsArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string windowsCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    if (i) line += ' ';
    line += quoteWindowsArgument(argv[i]);
  }
  return line;
}

void ChildProcess::detach() {
  // Marked as ended so that neither the destructor nor kill() touches it.
  ended_ = true;
}

int runProcess(const std::vector<std::string>& argv, const ProcessOptions& options, int timeoutMs) {
  ChildProcess child;
  if (!child.start(argv, options)) return -1;
  if (!child.wait(timeoutMs)) {
    child.kill();
    return -1;
  }
  return child.exitCode();
}

}  // namespace platform
