// platform/service.h on a host without a Service Control Manager.
//
// Nothing here pretends to be one: every open of the manager fails, so the
// service commands print their manager failure texts, and the dispatcher
// fails as it does for a program started from a console, so a service run
// reports that it cannot reach the dispatcher.
#include "platform/service.h"

#include <cerrno>
#include <cstdio>

#include "platform/files.h"
#include "platform/syserror.h"

namespace platform {

namespace {

// The error every manager and frame call sets.
constexpr unsigned long kNoServiceManager = ENOSYS;

unsigned long failWithNoManager() {
  setLastSystemError(kNoServiceManager);
  return 0;
}

class PosixServiceManager : public ServiceManager {
 public:
  bool programPath(std::string* path) override {
    *path = platform::programPath();
    if (path->empty()) return false;
    if (path->size() >= kServiceProgramPathMax) {
      setLastSystemError(ENAMETOOLONG);
      return false;
    }
    return true;
  }
  Handle openManager() override { return failWithNoManager(); }
  Handle openService(Handle, const std::string&) override { return failWithNoManager(); }
  Handle createService(Handle, const ServiceDefinition&) override { return failWithNoManager(); }
  bool changeService(Handle, const ServiceDefinition&, bool) override { return failWithNoManager(); }
  bool startService(Handle) override { return failWithNoManager(); }
  bool stopService(Handle, ServiceStatus*) override { return failWithNoManager(); }
  bool queryStatus(Handle, ServiceStatus*) override { return failWithNoManager(); }
  bool queryStartType(Handle, ServiceStartType*) override { return failWithNoManager(); }
  bool deleteService(Handle) override { return failWithNoManager(); }
  void close(Handle) override {}
  unsigned long lastError() override { return lastSystemError(); }
  std::string errorDescription(unsigned long code) override {
    // strerror's "Function not implemented." would not tell an operator
    // what is missing.
    if (code == kNoServiceManager) return "There is no Service Control Manager on this system.\r\n";
    return systemErrorDescription(code);
  }
};

class PosixServiceFrame : public ServiceFrame {
 public:
  bool runDispatcher(const std::string&, std::function<void()>) override { return failWithNoManager(); }
  bool registerControlHandler(const std::string&, std::function<void(unsigned long)>) override {
    return failWithNoManager();
  }
  void closeStandardStreams() override {
    std::fflush(stdout);
    std::fflush(stderr);
    // Should the null device not open, the stream is closed all the same.
    if (!std::freopen("/dev/null", "w", stdout)) {
    }
    if (!std::freopen("/dev/null", "w", stderr)) {
    }
  }
  bool hasStatusHandle() override { return false; }
  bool setStatus(const ServiceStatus&) override { return failWithNoManager(); }
  unsigned long lastError() override { return lastSystemError(); }
};

}  // namespace

ServiceManager& systemServiceManager() {
  static PosixServiceManager manager;
  return manager;
}

ServiceFrame& systemServiceFrame() {
  static PosixServiceFrame frame;
  return frame;
}

}  // namespace platform
