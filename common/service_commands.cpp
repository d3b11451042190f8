// The six service commands, against the Service Control Manager.
#include "common/service_commands.h"

#include "common/system_error_text.h"
#include "common/text.h"

namespace common {

namespace {

using Handle = platform::ServiceManager::Handle;
using platform::ScopedServiceHandle;
using platform::ServiceStartType;
using platform::ServiceState;

}  // namespace

// Entry 0 is the program itself, so a list shorter than two means that no argument was given and
// the service runs. A return before run is set leaves the value that ServiceCommandLine starts
// with.
ServiceCommandLine parseServiceCommandLine(const std::vector<std::string>& args) {
  ServiceCommandLine line;
  if (args.size() < 2) {
    line.run = ServiceCommandLine::Run::Service;
    return line;
  }
  const std::string& first = args[1];
  if (first.empty() || (first[0] != '-' && first[0] != '/')) return line;
  const std::string word = first.substr(1);
  static const struct {
    const char* word;
    ServiceCommand command;
  } kCommands[] = {{"install", ServiceCommand::Install}, {"remove", ServiceCommand::Remove},
                   {"mode", ServiceCommand::Mode},       {"start", ServiceCommand::Start},
                   {"stop", ServiceCommand::Stop},       {"permit", ServiceCommand::Permit}};
  for (const auto& c : kCommands) {
    if (!equalsNoCase(word, c.word)) continue;
    if (c.command == ServiceCommand::Mode) {
      // The mode command needs exactly one value after it; run is not yet set here, so "-mode"
      // alone does not count as a command. The other commands ignore further arguments.
      if (args.size() != 3) return line;
      line.modeValue = args[2];
    }
    line.run = ServiceCommandLine::Run::Command;
    line.command = c.command;
    return line;
  }
  // Four letters are enough here, so "-fore" and "/foreground" both work, while the commands above
  // need the whole word.
  if (startsWithNoCase(word, "fore")) line.run = ServiceCommandLine::Run::Foreground;
  if (startsWithNoCase(word, "chec")) line.run = ServiceCommandLine::Run::Check;
  return line;
}

// Lists the words that parseServiceCommandLine accepts, so the two must be changed together. Each
// entry brings its own leading blank and line end.
std::string serviceUsageLines(const std::string& argument0) {
  std::string text;
  for (const char* command : {" -install\n", " -remove\n", " -start\n", " -stop\n",
                              " -mode auto | manual | disable\n", " -permit\n", " -foreground\n", " -check\n"}) {
    text += argument0 + command;
  }
  return text;
}

ServiceCommands::ServiceCommands(const ServiceIdentity& identity, TextSink programLog,
                                 platform::ServiceManager& manager, platform::Clock& clock, Console& console)
    : identity_(identity), programLog_(std::move(programLog)), manager_(manager), clock_(clock),
      console_(console) {}

// The program log line is written before the command touches the service, so it stands even when
// the command fails. Without a programLog_ or a line text nothing is logged.
void ServiceCommands::run(ServiceCommand command, const std::string& modeValue) {
  switch (command) {
    case ServiceCommand::Install:
      if (programLog_ && !identity_.installLogLine.empty()) programLog_(identity_.installLogLine);
      install();
      break;
    case ServiceCommand::Mode:
      mode(modeValue);
      break;
    case ServiceCommand::Remove:
      if (programLog_ && !identity_.removeLogLine.empty()) programLog_(identity_.removeLogLine);
      remove();
      break;
    case ServiceCommand::Start:
      start();
      break;
    case ServiceCommand::Stop:
      stop();
      break;
    case ServiceCommand::Permit:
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

// Call it straight after the failing call: another manager call in between may replace the error
// code it reads.
std::string ServiceCommands::lastErrorText() {
  unsigned long code = manager_.lastError();
  return systemErrorText(code, manager_.errorDescription(code));
}

bool ServiceCommands::programPath(std::string* path) {
  if (manager_.programPath(path)) return true;
  console_.print("Unable to install " + identity_.displayName + " - " + lastErrorText() + "\n");
  return false;
}

// The failure is printed here, so callers only test the handle and return.
ScopedServiceHandle ServiceCommands::openManager() {
  ScopedServiceHandle manager = platform::openScopedManager(manager_);
  if (!manager) console_.print("OpenSCManager failed - " + lastErrorText() + "\n");
  return manager;
}

// Runs body only when both the manager and the service could be opened, and prints the failure
// otherwise. The handles belong to this function and are closed when it returns, service before
// manager, so body must not keep or close the one it gets.
void ServiceCommands::withService(const std::function<void(Handle service)>& body) {
  ScopedServiceHandle manager = openManager();
  if (!manager) return;
  ScopedServiceHandle service = platform::openScopedService(manager_, manager, identity_.serviceName);
  if (!service) {
    // The text is taken before the close, which may change the last error.
    std::string error = lastErrorText();
    manager.reset();
    console_.print("OpenService failed - " + error + "\n");
    return;
  }
  body(service.get());
}

void ServiceCommands::install() {
  const std::string& D = identity_.displayName;
  std::string path;
  if (!programPath(&path)) return;
  ScopedServiceHandle manager = openManager();
  if (!manager) return;
  platform::ServiceDefinition d = definition(ServiceStartType::OnDemand, path);
  ScopedServiceHandle service = platform::openScopedService(manager_, manager, identity_.serviceName);
  // A successful open means that the service exists, so it is changed in place, with OnDemand as
  // its start type even if mode had set Automatic. Any failed open leads to the create attempt,
  // and the error of that attempt is the one printed.
  if (service) {
    console_.print("Modifying existing service...\n");
    if (manager_.changeService(service.get(), d, true)) {
      console_.print(D + " modified.\n");
    } else {
      console_.print("ChangeService failed - " + lastErrorText() + "\n");
    }
  } else {
    service = ScopedServiceHandle(manager_, manager_.createService(manager.get(), d));
    if (service) {
      console_.print(D + " installed.\n");
    } else {
      console_.print("CreateService failed - " + lastErrorText() + "\n");
    }
  }
}

void ServiceCommands::mode(const std::string& value) {
  const std::string& D = identity_.displayName;
  ServiceStartType startType;
  // The first letter alone decides, in either case: "auto" and "A" both give Automatic. An empty
  // value becomes a zero character and so ends in the default branch.
  switch (value.empty() ? '\0' : value[0]) {
    case 'a':
    case 'A':
      startType = ServiceStartType::Automatic;
      break;
    case 'm':
    case 'M':
      startType = ServiceStartType::OnDemand;
      break;
    case 'd':
    case 'D':
      startType = ServiceStartType::Disabled;
      break;
    default:
      console_.print("Invalid service 'start type' specified.\n");
      return;
  }
  std::string path;
  if (!programPath(&path)) return;
  withService([&](Handle service) {
    if (manager_.changeService(service, definition(startType, path), false)) {
      console_.print(D + " modified.\n");
    } else {
      console_.print("ChangeService failed - " + lastErrorText() + "\n");
    }
  });
}

void ServiceCommands::waitWhileStopPending(Handle service, platform::ServiceStatus* status) {
  for (;;) {
    platform::ServiceStatus now;
    // The answer goes to a local first, so a failed query leaves *status at the last state that
    // was read.
    if (!manager_.queryStatus(service, &now)) return;
    *status = now;
    if (now.state != ServiceState::StopPending) return;
    console_.print(".");
    clock_.sleepMs(kPollMs);
  }
}

// True means that the stop was accepted, not that the service has stopped, so callers must look at
// the state in *status. The wait before the first query gives the service time to act.
bool ServiceCommands::stopAndWait(Handle service, platform::ServiceStatus* status) {
  if (!manager_.stopService(service, status)) return false;
  console_.print("Stopping " + identity_.displayName + ".");
  clock_.sleepMs(kPollMs);
  waitWhileStopPending(service, status);
  return true;
}

void ServiceCommands::remove() {
  const std::string& D = identity_.displayName;
  // This opens and closes its own handles and prints its own result; a failure here does not keep
  // the removal from going on.
  mode("m");
  withService([&](Handle service) {
    platform::ServiceStatus status;
    // A service that refuses the stop control is not running: it is deleted
    // without a word about stopping.
    if (stopAndWait(service, &status)) {
      if (status.state == ServiceState::Stopped) {
        console_.print("\nService " + D + " stopped.\n");
      } else if (status.state == ServiceState::Running) {
        console_.print("\nService " + D + " is disabled.\n");
      } else {
        console_.print("\n" + D + " failed to stop.\n");
      }
    }
    // Tried whatever came of the stop. Windows only marks the service for deletion and drops it
    // once it has stopped and its last handle is closed.
    if (manager_.deleteService(service)) {
      console_.print(D + " removed.\n");
    } else {
      console_.print("DeleteService failed - " + lastErrorText() + "\n");
    }
  });
}

void ServiceCommands::start() {
  const std::string& D = identity_.displayName;
  withService([&](Handle service) {
    if (manager_.startService(service)) {
      // The line comes a second later whatever state the service is in by
      // then: it says the start was ordered, not that the service is up.
      clock_.sleepMs(kPollMs);
      console_.print(D + " service started.\n");
    } else {
      console_.print("StartService failed - " + lastErrorText() + "\n");
    }
  });
}

void ServiceCommands::stop() {
  const std::string& D = identity_.displayName;
  withService([&](Handle service) {
    platform::ServiceStatus status;
    if (stopAndWait(service, &status)) {
      if (status.state == ServiceState::Stopped) {
        console_.print("\n" + D + " service is stopped.\n");
      } else {
        console_.print("\n" + D + " service failed to stop.\n");
      }
    } else {
      console_.print(D + " service is already stopped.\n");
    }
  });
}

// Changes nothing: the success line shows that the program path could be read and the manager
// opened.
void ServiceCommands::permit() {
  std::string path;
  if (!programPath(&path)) return;
  ScopedServiceHandle manager = openManager();
  if (!manager) return;
  console_.print("Windows Service Manager Available.\n");
}

}  // namespace common
