// The service commands both service programs share: -install, -mode,
// -remove, -start, -stop and -permit. They differ between the programs
// only by the service identity they are given.
//
// Use from a program's command-line dispatch:
//
//   common::ServiceCommands commands(common::tunnelSenderServiceIdentity(),
//                                    [&](const std::string& line) { log.line(line); });
//   commands.run(common::ServiceCommand::Mode, argv[2]);
//   return 0;  // every command ends the program with exit code 0
//
// Every outcome, failures included, is a printed message; none is returned,
// because the program's exit code is 0 whatever happened. Tests pass a fake
// manager, a fake clock (the one-second waits) and a console that
// records the text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/service_identity.h"
#include "platform/clock.h"
#include "platform/service.h"

namespace common {

enum class ServiceCommand { Install, Mode, Remove, Start, Stop, Permit };

using TextSink = std::function<void(const std::string&)>;

// What the command line of a service program asks for. The first argument
// decides; it must begin with "-" or "/", and the word after that is
// compared without regard to case. The six service commands are whole
// words, "-mode" with exactly one value; a word whose first four letters
// are "fore" or "chec" asks for the foreground or the check run (the tunnel
// sender has no check run and prints its usage instead).
struct ServiceCommandLine {
  enum class Run { Service, Command, Foreground, Check, Usage };
  Run run = Run::Usage;
  ServiceCommand command = ServiceCommand::Install;  // with Run::Command
  std::string modeValue;                               // with Run::Command and ServiceCommand::Mode
};

// args are the whole command line, args[0] the program; none after it:
// the service run.
ServiceCommandLine parseServiceCommandLine(const std::vector<std::string>& args);

// The lines of both programs' usage texts that follow their banners: one
// line a command, each beginning with argument 0 as typed.
std::string serviceUsageLines(const std::string& argument0);

class ServiceCommands {
 public:
  // programLog receives the identity's install and remove log lines (may be
  // empty when the identity has none).
  explicit ServiceCommands(const ServiceIdentity& identity, TextSink programLog = TextSink(),
                           platform::ServiceManager& manager = platform::systemServiceManager(),
                           platform::Clock& clock = platform::systemClock(),
                           Console& console = standardOutput());

  // One command; modeValue is the value of -mode and unused otherwise.
  void run(ServiceCommand command, const std::string& modeValue = std::string());

  // Creates the service on demand start, or, when it exists, reconfigures
  // it to the common settings and on demand start.
  void install();
  // Sets the start type by the value's first letter: a automatic, m on
  // demand, d disabled (either case).
  void mode(const std::string& value);
  // Sets on demand start, stops the service if it runs, deletes it.
  void remove();
  void start();
  // Stops the service and waits, once a second, for as long as it stays
  // stop pending.
  void stop();
  // Tells whether the manager can be opened with full access.
  void permit();

 private:
  // One second between looks at a stopping service, and before the start
  // message.
  static constexpr int kPollMs = 1000;

  platform::ServiceDefinition definition(platform::ServiceStartType startType, const std::string& path) const;
  // The error text of the last failed manager call.
  std::string lastErrorText();
  // The first steps of the commands. Each prints its own failure line, so
  // a caller just returns when one fails.
  // The running program's path, for the service definition.
  bool programPath(std::string* path);
  // The manager with full access; holds 0 on failure.
  platform::ScopedServiceHandle openManager();
  // Opens the manager and then this identity's service, runs body with the
  // service and closes both, the service first. When either cannot be
  // opened its failure line is printed and body does not run.
  void withService(const std::function<void(platform::ServiceManager::Handle service)>& body);
  // Waits while the service stays stop pending, printing a dot a second;
  // *status keeps the last state that could be read.
  void waitWhileStopPending(platform::ServiceManager::Handle service, platform::ServiceStatus* status);
  // Sends the stop control; when the service takes it, prints "Stopping
  // <name>." and waits as above. False when the service refuses the stop.
  bool stopAndWait(platform::ServiceManager::Handle service, platform::ServiceStatus* status);

  const ServiceIdentity& identity_;
  TextSink programLog_;
  platform::ServiceManager& manager_;
  platform::Clock& clock_;
  Console& console_;
};

}  // namespace common
