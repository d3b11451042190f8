// The six service commands, against the Service Control Manager.
#include "common/service_commands.h"

#include <cstdio>

#include "common/system_error_text.h"

namespace common {

namespace {

using Handle = platform::ServiceManager::Handle;
using platform::ServiceStartType;
using platform::ServiceState;

}  // namespace

void printToStandardOutput(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

ServiceCommands::ServiceCommands(const ServiceIdentity& identity, TextSink programLog,
                                 platform::ServiceManager& manager, platform::Clock& clock, TextSink print)
    : identity_(identity), programLog_(std::move(programLog)), manager_(manager), clock_(clock),
      print_(std::move(print)) {}

void ServiceCommands::run(ServiceCommand command, const std::string& modeValue) {
  switch (command) {
    case ServiceCommand::kInstall:
      if (programLog_ && !identity_.installLogLine.empty()) programLog_(identity_.installLogLine);
      install();
      break;
    case ServiceCommand::kMode:
      mode(modeValue);
      break;
    case ServiceCommand::kRemove:
      if (programLog_ && !identity_.removeLogLine.empty()) programLog_(identity_.removeLogLine);
      remove();
      break;
    case ServiceCommand::kStart:
      start();
      break;
    case ServiceCommand::kStop:
      stop();
      break;
    case ServiceCommand::kPermit:
      permit();
      break;
  }
}

platform::ServiceDefinition ServiceCommands::definition(ServiceStartType startType, const std::string& path) const {
  platform::ServiceDefinition d;
  d.name = identity_.serviceName;
  d.displayName = identity_.displayName;
  d.programPath = path;
  d.dependencies = identity_.dependencies;
  d.startType = startType;
  return d;
}

std::string ServiceCommands::lastErrorText() {
  unsigned long code = manager_.lastError();
  return systemErrorText(code, manager_.errorDescription(code));
}

bool ServiceCommands::programPath(std::string* path) {
  if (manager_.programPath(path)) return true;
  print_("Unable to install " + identity_.displayName + " - " + lastErrorText() + "\n");
  return false;
}

Handle ServiceCommands::openManager() {
  Handle manager = manager_.openManager();
  if (!manager) print_("OpenSCManager failed - " + lastErrorText() + "\n");
  return manager;
}

bool ServiceCommands::openManagerAndService(Handle* manager, Handle* service) {
  *manager = openManager();
  if (!*manager) return false;
  *service = manager_.openService(*manager, identity_.serviceName);
  if (*service) return true;
  // The text is taken before the close, which may change the last error.
  std::string error = lastErrorText();
  manager_.close(*manager);
  print_("OpenService failed - " + error + "\n");
  return false;
}

void ServiceCommands::install() {
  const std::string& D = identity_.displayName;
  std::string path;
  if (!programPath(&path)) return;
  Handle manager = openManager();
  if (!manager) return;
  platform::ServiceDefinition d = definition(ServiceStartType::kOnDemand, path);
  Handle service = manager_.openService(manager, identity_.serviceName);
  if (service) {
    print_("Modifying existing service...\n");
    if (manager_.changeService(service, d, true)) {
      print_(D + " modified.\n");
    } else {
      print_("ChangeService failed - " + lastErrorText() + "\n");
    }
    manager_.close(service);
  } else {
    service = manager_.createService(manager, d);
    if (service) {
      print_(D + " installed.\n");
      manager_.close(service);
    } else {
      print_("CreateService failed - " + lastErrorText() + "\n");
    }
  }
  manager_.close(manager);
}

void ServiceCommands::mode(const std::string& value) {
  const std::string& D = identity_.displayName;
  ServiceStartType startType;
  switch (value.empty() ? '\0' : value[0]) {
    case 'a':
    case 'A':
      startType = ServiceStartType::kAutomatic;
      break;
    case 'm':
    case 'M':
      startType = ServiceStartType::kOnDemand;
      break;
    case 'd':
    case 'D':
      startType = ServiceStartType::kDisabled;
      break;
    default:
      print_("Invalid service 'start type' specified.\n");
      return;
  }
  std::string path;
  if (!programPath(&path)) return;
  Handle manager = 0;
  Handle service = 0;
  if (!openManagerAndService(&manager, &service)) return;
  if (manager_.changeService(service, definition(startType, path), false)) {
    print_(D + " modified.\n");
  } else {
    print_("ChangeService failed - " + lastErrorText() + "\n");
  }
  manager_.close(service);
  manager_.close(manager);
}

void ServiceCommands::waitWhileStopPending(Handle service, platform::ServiceStatus* status) {
  for (;;) {
    platform::ServiceStatus now;
    if (!manager_.queryStatus(service, &now)) return;
    *status = now;
    if (now.state != ServiceState::kStopPending) return;
    print_(".");
    clock_.sleepMs(kPollMs);
  }
}

bool ServiceCommands::stopAndWait(Handle service, platform::ServiceStatus* status) {
  if (!manager_.stopService(service, status)) return false;
  print_("Stopping " + identity_.displayName + ".");
  clock_.sleepMs(kPollMs);
  waitWhileStopPending(service, status);
  return true;
}

void ServiceCommands::remove() {
  const std::string& D = identity_.displayName;
  mode("m");
  Handle manager = 0;
  Handle service = 0;
  if (!openManagerAndService(&manager, &service)) return;
  platform::ServiceStatus status;
  // A service that refuses the stop control is not running: it is deleted
  // without a word about stopping.
  if (stopAndWait(service, &status)) {
    if (status.state == ServiceState::kStopped) {
      print_("\nService " + D + " stopped.\n");
    } else if (status.state == ServiceState::kRunning) {
      print_("\nService " + D + " is disabled.\n");
    } else {
      print_("\n" + D + " failed to stop.\n");
    }
  }
  if (manager_.deleteService(service)) {
    print_(D + " removed.\n");
  } else {
    print_("DeleteService failed - " + lastErrorText() + "\n");
  }
  manager_.close(service);
  manager_.close(manager);
}

void ServiceCommands::start() {
  const std::string& D = identity_.displayName;
  Handle manager = 0;
  Handle service = 0;
  if (!openManagerAndService(&manager, &service)) return;
  if (manager_.startService(service)) {
    // The line comes a second later whatever state the service is in by
    // then: it says the start was ordered, not that the service is up.
    clock_.sleepMs(kPollMs);
    print_(D + " service started.\n");
  } else {
    print_("StartService failed - " + lastErrorText() + "\n");
  }
  manager_.close(service);
  manager_.close(manager);
}

void ServiceCommands::stop() {
  const std::string& D = identity_.displayName;
  Handle manager = 0;
  Handle service = 0;
  if (!openManagerAndService(&manager, &service)) return;
  platform::ServiceStatus status;
  if (stopAndWait(service, &status)) {
    if (status.state == ServiceState::kStopped) {
      print_("\n" + D + " service is stopped.\n");
    } else {
      print_("\n" + D + " service failed to stop.\n");
    }
  } else {
    print_(D + " service is already stopped.\n");
  }
  manager_.close(service);
  manager_.close(manager);
}

void ServiceCommands::permit() {
  std::string path;
  if (!programPath(&path)) return;
  Handle manager = openManager();
  if (!manager) return;
  print_("Windows Service Manager Available.\n");
  manager_.close(manager);
}

}  // namespace common
