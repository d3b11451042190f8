// QX-sysmsg: the agent program.
#include <string>
#include <vector>

#include "agent/console.h"
#include "agent/entry.h"
#include "platform/clock.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  agent::StdoutConsole console;
  return agent::agentMain(args, platform::systemClock(), console);
}
