// Running a service program with one switch and reading what it printed,
// for the tests that use the system's real Service Control Manager.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/service.h"

namespace servicetest {

// Runs program with the arguments (at most 60 seconds) and returns its
// standard output with carriage returns taken out; *exitCode gets the
// exit code (-1 when it could not run or was killed).
std::string runAndCapture(const std::string& program, const std::vector<std::string>& args,
                          const std::string& outputFile, int* exitCode = nullptr);

// Polls (every 50 ms, at most timeoutMs) until the condition holds; these
// wait for another process, which no clock of ours drives.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 15000);

// The start type of an installed service, through the real manager; false
// when it cannot be read.
bool serviceStartType(const std::string& serviceName, platform::ServiceStartType* startType);

// The state of an installed service; false when it cannot be read.
bool serviceState(const std::string& serviceName, platform::ServiceState* state);

// Stops and deletes a service through the real manager if it exists, so a
// failed test leaves nothing behind in the prefix.
void removeServiceQuietly(const std::string& serviceName);

}  // namespace servicetest
