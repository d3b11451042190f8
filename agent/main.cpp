// QX-sysmsg: the agent program.
#include <string>
#include <vector>

#include "agent/entry.h"
#include "common/console.h"
#include "platform/clock.h"

// Copies the arguments, program name included, for agentMain, whose return value becomes the
// process exit code.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return agent::agentMain(args, platform::systemClock(), common::standardOutput());
}
