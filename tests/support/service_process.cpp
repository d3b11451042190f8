/*
 * Helpers for tests that run a service program and look at the result through the system's service
 * manager. Program output goes through a file that is read back once the process has ended. The
 * two queries share withService(), which pairs each opened handle with its close, and
 * ServiceProgramTest puts removal of the service around each test on Windows.
 */
#include "service_process.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/service.h"
#include "test_support.h"

namespace servicetest {

std::string runAndCapture(const std::string& program, const std::vector<std::string>& args,
                          const std::string& outputFile, int* exitCode) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::ProcessOptions options;
  options.stdoutPath = outputFile;
  int rc = platform::runProcess(argv, options, 60000);
  if (exitCode) *exitCode = rc;
  std::string text = testsupport::readFile(outputFile);
  std::string out;
  for (char c : text) {
    // Dropping '\r' makes "ok\r\n" into "ok\n", so tests compare the same text on each platform.
    if (c != '\r') out += c;
  }
  return out;
}

// Only the sleeps are counted, not the time the condition itself takes. With timeoutMs 100 it is
// checked at 0 and 50, and once more after the last sleep.
bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    if (condition()) return true;
    platform::systemClock().sleepMs(50);
  }
  return condition();
}

namespace {

// Opens the manager and the service, runs the query, closes both.
bool withService(const std::string& serviceName,
                 const std::function<bool(platform::ServiceManager&, platform::ServiceManager::Handle)>& query) {
  // False means that the manager or the service could not be opened, or that the query failed. The
  // handles are closed here after the query returns, so a query must neither close nor keep them.
  platform::ServiceManager& m = platform::systemServiceManager();
  platform::ServiceManager::Handle manager = m.openManager();
  if (!manager) return false;
  bool ok = false;
  if (platform::ServiceManager::Handle service = m.openService(manager, serviceName)) {
    ok = query(m, service);
    m.close(service);
  }
  m.close(manager);
  return ok;
}

}  // namespace

bool serviceStartType(const std::string& serviceName, platform::ServiceStartType* startType) {
  return withService(serviceName, [&](platform::ServiceManager& m, platform::ServiceManager::Handle service) {
    return m.queryStartType(service, startType);
  });
}

bool serviceState(const std::string& serviceName, platform::ServiceState* state) {
  return withService(serviceName, [&](platform::ServiceManager& m, platform::ServiceManager::Handle service) {
    platform::ServiceStatus status;
    // *state is left untouched when the status cannot be read.
    if (!m.queryStatus(service, &status)) return false;
    *state = status.state;
    return true;
  });
}

void removeServiceQuietly(const std::string& serviceName) {
  platform::ServiceManager& m = platform::systemServiceManager();
  platform::ServiceManager::Handle manager = m.openManager();
  if (!manager) return;
  if (platform::ServiceManager::Handle service = m.openService(manager, serviceName)) {
    platform::ServiceStatus status;
    // The wait is made only if the stop request was accepted. Its result is ignored: deletion is
    // tried even when the service has not stopped within the default 15 seconds.
    if (m.stopService(service, &status)) {
      waitFor([&] { return m.queryStatus(service, &status) && status.state == platform::ServiceState::Stopped; });
    }
    m.deleteService(service);
    m.close(service);
  }
  m.close(manager);
}

void ServiceProgramTest::SetUp() {
#ifdef _WIN32
  // Has to come before the test runs the program, so that the test meets a system without the
  // service.
  removeServiceQuietly(serviceName_);
#endif
  program = testsupport::copyProgram(programName_, dir.path());
}

void ServiceProgramTest::TearDown() {
#ifdef _WIN32
  removeServiceQuietly(serviceName_);
#endif
}

std::string ServiceProgramTest::run(const std::vector<std::string>& args) {
  int rc = -2;
  std::string out = runAndCapture(program, args, dir.file("out.txt"), &rc);
  // A wrong exit code fails the test but does not end it, so the caller still gets the output to
  // compare.
  EXPECT_EQ(rc, 0) << (args.empty() ? "(no argument)" : args[0]);
  return out;
}

}  // namespace servicetest
