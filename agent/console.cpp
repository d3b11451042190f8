/*
 * Prints by byte count to stdout, flushing on every call.
 */
#include "agent/console.h"

#include <cstdio>

namespace agent {

void StdoutConsole::print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace agent
