// The agent's entry: what every start does first, the command-line
// dispatch, the usage text, and the foreground and check runs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "agent/agent.h"
#include "common/console.h"
#include "common/program_path.h"
#include "platform/clock.h"

namespace agent {

constexpr std::size_t kProgramArgumentMax = 260;

// The program's own name split as the agent uses it: the directory it is
// started from (empty without one) and the base name.
using ProgramName = common::ProgramPath;
ProgramName splitProgramName(const std::string& argument0);

std::string usageText(const std::string& argument0);

// The whole program: every-start steps, then the command. Returns the exit
// code. The foreground run returns only when its configuration file is gone
// at a reload.
int agentMain(const std::vector<std::string>& args, platform::Clock& clock, common::Console& console);

// The foreground and check runs on an agent whose every-start steps are done.
int foregroundRun(Agent& agent);
int checkRun(Agent& agent);

}  // namespace agent
