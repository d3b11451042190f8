// The identities of the system's two services: what the service commands
// and the service frames name them and how they are registered.
#pragma once

#include <string>
#include <vector>

namespace common {

struct ServiceIdentity {
  std::string serviceName;  // the key the manager knows the service by
  std::string displayName;  // the name shown to operators and in every command message
  // The program name the service run's banner gives for help on the
  // program arguments.
  std::string helpName;
  std::vector<std::string> dependencies;  // services that must run first
  // Program-log lines written before -install and -remove, whatever their
  // outcome; empty: none.
  std::string installLogLine;
  std::string removeLogLine;
};

// QX-sysmsg, "Vormetta Message".
const ServiceIdentity& agentServiceIdentity();
// QX-tsend, "Vormetta Tunnel Sender"; it needs the TCP/IP service.
const ServiceIdentity& tunnelSenderServiceIdentity();

}  // namespace common
