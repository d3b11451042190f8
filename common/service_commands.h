// The service commands both service programs share: -install, -mode,
// -remove, -start, -stop and -permit. They differ between the programs
// only by the service identity they are given.
//
// Use from a program's command-line dispatch:
//
//   common::ServiceCommands commands(common::tunnelSenderServiceIdentity(),
//                                    [&](const std::string& line) { log.line(line); });
//   commands.run(common::ServiceCommand::kMode, argv[2]);
//   return 0;  // every command ends the program with exit code 0
//
// Every outcome, failures included, is a printed message; none is returned,
// because the program's exit code is 0 whatever happened. Tests pass a fake
// manager, a fake clock (the one-second waits) and a print function that
// collects the text.
#pragma once

#include <functional>
#include <string>

#include "common/service_identity.h"
#include "platform/clock.h"
#include "platform/service.h"

namespace common {

enum class ServiceCommand { kInstall, kMode, kRemove, kStart, kStop, kPermit };

using TextSink = std::function<void(const std::string&)>;

// Writes the text to standard output and flushes it, so that the dots of a
// stopping service appear one by one.
void printToStandardOutput(const std::string& text);

class ServiceCommands {
 public:
  // programLog receives the identity's install and remove log lines (may be
  // empty when the identity has none).
  explicit ServiceCommands(const ServiceIdentity& identity, TextSink programLog = TextSink(),
                           platform::ServiceManager& manager = platform::systemServiceManager(),
                           platform::Clock& clock = platform::systemClock(),
                           TextSink print = printToStandardOutput);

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
  // The manager with full access; 0 on failure.
  platform::ServiceManager::Handle openManager();
  // The manager and then this identity's service; on success both are
  // open and the caller closes them, on failure neither is.
  bool openManagerAndService(platform::ServiceManager::Handle* manager, platform::ServiceManager::Handle* service);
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
  TextSink print_;
};

}  // namespace common
