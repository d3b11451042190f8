// The Service Control Manager: the manager calls the service commands use
// (open, create, reconfigure, start, stop, query, delete) and the service
// frame a service program runs in (dispatcher, control handler, status
// reports).
//
// Both are small abstract classes so that core code can be run against a
// fake in tests; the real ones are advapi32 on win32. POSIX has no service
// manager: there every open of the manager fails with a clear error text and
// the dispatcher fails as it does for a program started from a console.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Values as the manager numbers them.
enum class ServiceStartType : unsigned long { Automatic = 2, OnDemand = 3, Disabled = 4 };

enum class ServiceState : unsigned long {
  Stopped = 1,
  StartPending = 2,
  StopPending = 3,
  Running = 4,
  ContinuePending = 5,
  PausePending = 6,
  Paused = 7,
};

// Own process and interactive: the service type of both services.
constexpr unsigned long kServiceTypeOwnProcessInteractive = 0x110;
// The stop control, and the "accepts stop" bit of the controls accepted.
constexpr unsigned long kServiceControlStop = 1;
constexpr unsigned long kServiceAcceptStop = 1;
// The longest program path the manager is given, terminator included.
constexpr std::size_t kServiceProgramPathMax = 512;

struct ServiceStatus {
  unsigned long serviceType = kServiceTypeOwnProcessInteractive;
  ServiceState state = ServiceState::Stopped;
  unsigned long controlsAccepted = 0;
  unsigned long win32ExitCode = 0;
  unsigned long serviceSpecificExitCode = 0;
  unsigned long checkpoint = 0;
  unsigned long waitHint = 0;
};

// What a service is created or reconfigured with. The account is always
// LocalSystem, there is never a load-order group or a tag, and the error
// control is normal.
struct ServiceDefinition {
  std::string name;
  std::string displayName;
  std::string programPath;
  std::vector<std::string> dependencies;  // service names; empty: none
  ServiceStartType startType = ServiceStartType::OnDemand;
};

class ServiceManager {
 public:
  // An open manager or service; 0 is "none".
  using Handle = std::uintptr_t;

  virtual ~ServiceManager() = default;

  // The full path of the running program file, the path a service is
  // registered with. False when it cannot be had or does not fit in
  // kServiceProgramPathMax; lastError() then tells why.
  virtual bool programPath(std::string* path) = 0;

  // OpenSCManager: the local machine's active database with full access.
  virtual Handle openManager() = 0;
  // OpenService with full access.
  virtual Handle openService(Handle manager, const std::string& name) = 0;
  // CreateService with service type 0x110 and normal error control.
  virtual Handle createService(Handle manager, const ServiceDefinition& definition) = 0;
  // ChangeServiceConfig: the start type, program path, dependencies and
  // display name of the definition (its name is not changed). With
  // setTypeAndErrorControl the service type becomes 0x110 and the error
  // control normal; without it both stay as they are.
  virtual bool changeService(Handle service, const ServiceDefinition& definition, bool setTypeAndErrorControl) = 0;
  // StartService without arguments.
  virtual bool startService(Handle service) = 0;
  // ControlService with the stop control. False when the service does not
  // accept it (for example because it is not running).
  virtual bool stopService(Handle service, ServiceStatus* status) = 0;
  virtual bool queryStatus(Handle service, ServiceStatus* status) = 0;
  // QueryServiceConfig, for the start type alone.
  virtual bool queryStartType(Handle service, ServiceStartType* startType) = 0;
  virtual bool deleteService(Handle service) = 0;
  virtual void close(Handle handle) = 0;

  // The calling thread's error code after a call that failed.
  virtual unsigned long lastError() = 0;
  // The system's description of an error code, with its line end as
  // FormatMessage gives it; empty when the system has none.
  virtual std::string errorDescription(unsigned long code) = 0;
};

// The real manager of this system.
ServiceManager& systemServiceManager();

// An open manager or service handle that closes itself when it goes, so
// that no way out of a command leaves one open. Holds 0 when the open
// failed (or none was given). Declare the manager's before its service's: the service is then
// closed first, as the manager wants.
class ScopedServiceHandle {
 public:
  ScopedServiceHandle() = default;
  ScopedServiceHandle(ServiceManager& manager, ServiceManager::Handle handle) : manager_(&manager), handle_(handle) {}
  ~ScopedServiceHandle() { reset(); }
  ScopedServiceHandle(ScopedServiceHandle&& other) noexcept : manager_(other.manager_), handle_(other.handle_) {
    other.handle_ = 0;
  }
  ScopedServiceHandle& operator=(ScopedServiceHandle&& other) noexcept {
    if (this != &other) {
      reset();
      manager_ = other.manager_;
      handle_ = other.handle_;
      other.handle_ = 0;
    }
    return *this;
  }
  ScopedServiceHandle(const ScopedServiceHandle&) = delete;
  ScopedServiceHandle& operator=(const ScopedServiceHandle&) = delete;

  ServiceManager::Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != 0; }
  // Closes the handle now (when one is open).
  void reset() {
    if (handle_ != 0) manager_->close(handle_);
    handle_ = 0;
  }

 private:
  ServiceManager* manager_ = nullptr;
  ServiceManager::Handle handle_ = 0;
};

// OpenSCManager as a handle that closes itself.
inline ScopedServiceHandle openScopedManager(ServiceManager& manager) {
  return ScopedServiceHandle(manager, manager.openManager());
}
// OpenService as a handle that closes itself.
inline ScopedServiceHandle openScopedService(ServiceManager& manager, const ScopedServiceHandle& scm,
                                             const std::string& name) {
  return ScopedServiceHandle(manager, manager.openService(scm.get(), name));
}

// The frame of a service program.
class ServiceFrame {
 public:
  virtual ~ServiceFrame() = default;

  // StartServiceCtrlDispatcher with one service entry: the manager calls
  // serviceMain on a thread of its own, and this returns once the service
  // has stopped. Returns false at once when the process was not started by
  // the manager (as from a console); lastError() then tells why.
  virtual bool runDispatcher(const std::string& serviceName, std::function<void()> serviceMain) = 0;
  // RegisterServiceCtrlHandler: the handler receives every control code on
  // the dispatcher's thread. False when it cannot be registered; status
  // reports then fail.
  virtual bool registerControlHandler(const std::string& serviceName,
                                      std::function<void(unsigned long control)> handler) = 0;
  // A service has no console: standard output and standard error are
  // closed, and whatever is printed afterwards is discarded (the streams
  // point at the null device) rather than written to a closed stream.
  virtual void closeStandardStreams() = 0;
  // True once a handler is registered, so that a status can be reported.
  virtual bool hasStatusHandle() = 0;
  // SetServiceStatus.
  virtual bool setStatus(const ServiceStatus& status) = 0;
  virtual unsigned long lastError() = 0;
};

// The real frame of this process.
ServiceFrame& systemServiceFrame();

}  // namespace platform
