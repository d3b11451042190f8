// A service manager and a service frame that live in memory, for the unit
// tests of the service commands and the status reports.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/service.h"

namespace servicetest {

// Error codes the manager gives, with descriptions in FormatMessage's shape.
constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kServiceDoesNotExist = 1060;
constexpr unsigned long kServiceNotActive = 1062;

class FakeServiceManager : public platform::ServiceManager {
 public:
  struct Service {
    platform::ServiceDefinition definition;
    bool typeAndErrorControlSet = true;
    platform::ServiceState state = platform::ServiceState::Stopped;
    // The states successive status queries give after a stop control was
    // accepted; the last one stays. Empty: the stop is immediate.
    std::vector<platform::ServiceState> afterStop;
    // After afterStop is used up, queries fail.
    bool queryFailsAfterStop = false;
  };

  std::map<std::string, Service> services;
  // Names of the calls that fail ("programPath", "openManager",
  // "openService", "createService", "changeService", "startService",
  // "stopService", "queryStatus", "deleteService"), each with kAccessDenied
  // unless the call has a more telling code of its own.
  std::set<std::string> failing;
  std::string path = "C:\\Program Files\\Vormetta\\QX-sysmsg.exe";

  // Handles that were opened and not yet closed.
  int openHandles() const { return static_cast<int>(open_.size()); }

  bool programPath(std::string* p) override;
  Handle openManager() override;
  Handle openService(Handle manager, const std::string& name) override;
  Handle createService(Handle manager, const platform::ServiceDefinition& definition) override;
  bool changeService(Handle service, const platform::ServiceDefinition& definition,
                     bool setTypeAndErrorControl) override;
  bool startService(Handle service) override;
  bool stopService(Handle service, platform::ServiceStatus* status) override;
  bool queryStatus(Handle service, platform::ServiceStatus* status) override;
  bool queryStartType(Handle service, platform::ServiceStartType* startType) override;
  bool deleteService(Handle service) override;
  void close(Handle handle) override;
  unsigned long lastError() override { return lastError_; }
  std::string errorDescription(unsigned long code) override;

 private:
  bool fails(const char* call, unsigned long code = kAccessDenied);
  Handle newHandle(const std::string& serviceName);
  Service* serviceOf(Handle h);

  std::map<Handle, std::string> open_;  // handle -> service name ("" for the manager)
  Handle next_ = 100;
  unsigned long lastError_ = 0;
  std::map<std::string, std::size_t> stopProgress_;
};

// A frame that records every status report.
class FakeServiceFrame : public platform::ServiceFrame {
 public:
  std::vector<platform::ServiceStatus> reports;
  bool statusFails = false;
  bool handlerFails = false;
  std::function<void(unsigned long)> handler;

  bool runDispatcher(const std::string&, std::function<void()> serviceMain) override {
    serviceMain();
    return true;
  }
  bool registerControlHandler(const std::string&, std::function<void(unsigned long)> h) override {
    if (handlerFails) return false;
    handler = std::move(h);
    return true;
  }
  bool streamsClosed = false;
  void closeStandardStreams() override { streamsClosed = true; }
  bool hasStatusHandle() override { return static_cast<bool>(handler); }
  bool setStatus(const platform::ServiceStatus& status) override {
    if (statusFails || !handler) return false;
    reports.push_back(status);
    return true;
  }
  unsigned long lastError() override { return kAccessDenied; }
};

}  // namespace servicetest
