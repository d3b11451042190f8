// The Service Control Manager (advapi32) behind platform/service.h.
#include "platform/service.h"

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/syserror.h"

namespace platform {

namespace {

// Works with the Service Control Manager from both sides. Win32ServiceManager installs, changes,
// starts, stops and queries services through handles the caller opens, the manager's first and
// then a service's, and gives back to close(). Win32ServiceFrame serves the process that is itself
// the service: runDispatcher() hands the process's thread to the system, the service main runs
// from there, registerControlHandler() obtains the status handle, and setStatus() reports through
// it. Failures are left in the thread's last error, which lastError() reads.
SC_HANDLE toScHandle(ServiceManager::Handle h) { return reinterpret_cast<SC_HANDLE>(h); }
ServiceManager::Handle fromScHandle(SC_HANDLE h) { return reinterpret_cast<ServiceManager::Handle>(h); }

// The manager's multi-string: every name ends in a zero byte and the list
// in one more; an empty list is the two zero bytes alone.
std::string dependencyList(const std::vector<std::string>& names) {
  // The names "A" and "BC" give the six bytes A, 0, B, C, 0, 0. The length matters only while
  // building, since the manager finds the end by the double zero.
  std::string list;
  for (const std::string& n : names) {
    list += n;
    list += '\0';
  }
  list += '\0';
  if (names.empty()) list += '\0';
  return list;
}

void toPlatformStatus(const SERVICE_STATUS& in, ServiceStatus* out) {
  out->serviceType = in.dwServiceType;
  // The number is carried over unchanged, so the values of ServiceState must equal the system's
  // SERVICE_* state codes; setStatus() relies on the same in the other direction.
  out->state = static_cast<ServiceState>(in.dwCurrentState);
  out->controlsAccepted = in.dwControlsAccepted;
  out->win32ExitCode = in.dwWin32ExitCode;
  out->serviceSpecificExitCode = in.dwServiceSpecificExitCode;
  out->checkpoint = in.dwCheckPoint;
  out->waitHint = in.dwWaitHint;
}

class Win32ServiceManager : public ServiceManager {
 public:
  bool programPath(std::string* path) override {
    char buf[kServiceProgramPathMax];
    DWORD n = ::GetModuleFileNameA(nullptr, buf, sizeof buf);
    if (n == 0) return false;
    // A full buffer means the path was cut: registering a cut path would
    // point the service at some other file.
    if (n >= sizeof buf) {
      ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return false;
    }
    path->assign(buf, n);
    return true;
  }

  // Full access is asked for, which the system normally grants only to an elevated administrator;
  // otherwise the handle is null.
  Handle openManager() override {
    return fromScHandle(::OpenSCManagerA(nullptr, SERVICES_ACTIVE_DATABASEA, SC_MANAGER_ALL_ACCESS));
  }

  Handle openService(Handle manager, const std::string& name) override {
    return fromScHandle(::OpenServiceA(toScHandle(manager), name.c_str(), SERVICE_ALL_ACCESS));
  }

  // The null account name makes the service run as LocalSystem. The returned handle is open with
  // full access, so it can go straight to startService(), and it needs close() like one from
  // openService().
  Handle createService(Handle manager, const ServiceDefinition& d) override {
    std::string deps = dependencyList(d.dependencies);
    return fromScHandle(::CreateServiceA(toScHandle(manager), d.name.c_str(), d.displayName.c_str(),
                                         SERVICE_ALL_ACCESS, kServiceTypeOwnProcessInteractive,
                                         static_cast<DWORD>(d.startType), SERVICE_ERROR_NORMAL,
                                         d.programPath.c_str(), nullptr, nullptr, deps.data(), nullptr, nullptr));
  }

  bool changeService(Handle service, const ServiceDefinition& d, bool setTypeAndErrorControl) override {
    // An empty list still passes a pointer to zero bytes, which clears the stored dependencies; a
    // null pointer would leave the old ones in place.
    std::string deps = dependencyList(d.dependencies);
    // SERVICE_NO_CHANGE keeps what is stored. Start type, program path, dependencies and display
    // name are rewritten either way, while the null arguments leave load group, account and
    // password alone.
    DWORD type = setTypeAndErrorControl ? kServiceTypeOwnProcessInteractive : SERVICE_NO_CHANGE;
    DWORD errorControl = setTypeAndErrorControl ? SERVICE_ERROR_NORMAL : SERVICE_NO_CHANGE;
    return ::ChangeServiceConfigA(toScHandle(service), type, static_cast<DWORD>(d.startType), errorControl,
                                  d.programPath.c_str(), nullptr, nullptr, deps.data(), nullptr, nullptr,
                                  d.displayName.c_str()) != FALSE;
  }

  // True means the service was launched, not that it has reached its running state; queryStatus()
  // tells that.
  bool startService(Handle service) override { return ::StartServiceA(toScHandle(service), 0, nullptr) != FALSE; }

  // The status is the one reported in answer to the stop request and may still say that the stop
  // is pending, so a caller who needs the service gone has to go on with queryStatus().
  bool stopService(Handle service, ServiceStatus* status) override {
    SERVICE_STATUS s{};
    if (!::ControlService(toScHandle(service), SERVICE_CONTROL_STOP, &s)) return false;
    toPlatformStatus(s, status);
    return true;
  }

  bool queryStatus(Handle service, ServiceStatus* status) override {
    SERVICE_STATUS s{};
    if (!::QueryServiceStatus(toScHandle(service), &s)) return false;
    toPlatformStatus(s, status);
    return true;
  }

  bool queryStartType(Handle service, ServiceStartType* startType) override {
    // The first query has no room on purpose: it fails but reports the bytes needed. The
    // structure's strings lie behind it in the same block, so its own size would not be enough.
    DWORD needed = 0;
    ::QueryServiceConfigA(toScHandle(service), nullptr, 0, &needed);
    if (needed == 0) return false;
    std::vector<char> buf(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buf.data());
    if (!::QueryServiceConfigA(toScHandle(service), config, needed, &needed)) return false;
    *startType = static_cast<ServiceStartType>(config->dwStartType);
    return true;
  }

  // The service is only marked for deletion; it disappears once it has stopped and every open
  // handle to it is closed.
  bool deleteService(Handle service) override { return ::DeleteService(toScHandle(service)) != FALSE; }

  void close(Handle handle) override {
    if (handle) ::CloseServiceHandle(toScHandle(handle));
  }

  // Holds the reason only until the next system call on this thread, so read it right after the
  // failure and before close().
  unsigned long lastError() override { return ::GetLastError(); }

  std::string errorDescription(unsigned long code) override { return systemErrorDescription(code); }
};

// The dispatcher calls plain functions; these hold what they forward to.
// The service main and the handler are set before the dispatcher starts
// and before the handler is registered, and never change afterwards.
std::function<void()> g_serviceMain;
std::function<void(unsigned long)> g_controlHandler;
// Guards g_statusHandle, which registerControlHandler() writes and which setStatus() and
// hasStatusHandle() may read from other threads.
std::mutex g_statusMutex;
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;

void WINAPI serviceMainEntry(DWORD, LPSTR*) {
  if (g_serviceMain) g_serviceMain();
}

void WINAPI controlHandlerEntry(DWORD control) {
  if (g_controlHandler) g_controlHandler(control);
}

class Win32ServiceFrame : public ServiceFrame {
 public:
  bool runDispatcher(const std::string& serviceName, std::function<void()> serviceMain) override {
    g_serviceMain = std::move(serviceMain);
    // The table wants a writable char pointer, hence the copy, which lives until the dispatcher
    // returns.
    std::string name = serviceName;
    SERVICE_TABLE_ENTRYA table[] = {{name.data(), serviceMainEntry}, {nullptr, nullptr}};
    // Blocks until the service has stopped. In a process the manager did not start, such as one
    // run from a console, it returns false instead.
    return ::StartServiceCtrlDispatcherA(table) != FALSE;
  }

  bool registerControlHandler(const std::string& serviceName,
                              std::function<void(unsigned long)> handler) override {
    g_controlHandler = std::move(handler);
    SERVICE_STATUS_HANDLE h = ::RegisterServiceCtrlHandlerA(serviceName.c_str(), controlHandlerEntry);
    // Taking the lock may change the last error, so it is saved here and put back for lastError().
    DWORD err = ::GetLastError();
    {
      std::lock_guard<std::mutex> lock(g_statusMutex);
      g_statusHandle = h;
    }
    ::SetLastError(err);
    return h != nullptr;
  }

  void closeStandardStreams() override {
    std::fflush(stdout);
    std::fflush(stderr);
    // Should the null device not open, the stream is closed all the same.
    if (!std::freopen("NUL", "w", stdout)) {
    }
    if (!std::freopen("NUL", "w", stderr)) {
    }
  }

  bool hasStatusHandle() override {
    std::lock_guard<std::mutex> lock(g_statusMutex);
    return g_statusHandle != nullptr;
  }

  bool setStatus(const ServiceStatus& status) override {
    SERVICE_STATUS s{};
    s.dwServiceType = status.serviceType;
    s.dwCurrentState = static_cast<DWORD>(status.state);
    s.dwControlsAccepted = status.controlsAccepted;
    s.dwWin32ExitCode = status.win32ExitCode;
    // The system looks at this code only when win32ExitCode is ERROR_SERVICE_SPECIFIC_ERROR.
    s.dwServiceSpecificExitCode = status.serviceSpecificExitCode;
    s.dwCheckPoint = status.checkpoint;
    s.dwWaitHint = status.waitHint;
    SERVICE_STATUS_HANDLE h;
    {
      std::lock_guard<std::mutex> lock(g_statusMutex);
      // Only the copy is made under the lock, so no thread waits for it during the system call
      // below.
      h = g_statusHandle;
    }
    // No handler has been registered successfully yet; the error is set by hand because no system
    // call has failed to set one.
    if (!h) {
      ::SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    return ::SetServiceStatus(h, &s) != FALSE;
  }

  unsigned long lastError() override { return ::GetLastError(); }
};

}  // namespace

ServiceManager& systemServiceManager() {
  static Win32ServiceManager manager;
  return manager;
}

ServiceFrame& systemServiceFrame() {
  static Win32ServiceFrame frame;
  return frame;
}

}  // namespace platform
