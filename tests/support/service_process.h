// Running a service program with one switch and reading what it printed,
// for the tests that use the system's real Service Control Manager.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/service.h"
#include "test_support.h"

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

// A test of a service program copied into the test's folder. On win32 the
// service of that name is removed before the test, since one a killed
// earlier run left behind would turn "installed" into "modified", and
// removed again after it.
class ServiceProgramTest : public testsupport::TempDirTest {
 protected:
  ServiceProgramTest(std::string serviceName, std::string programName)
      : serviceName_(std::move(serviceName)), programName_(std::move(programName)) {}
  void SetUp() override;
  void TearDown() override;
  // Runs the program with the arguments and returns what it printed; every
  // command must end with exit code 0.
  std::string run(const std::vector<std::string>& args);

  std::string program;

 private:
  std::string serviceName_;
  std::string programName_;
};

}  // namespace servicetest
