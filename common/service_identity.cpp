// The two service identities.
#include "common/service_identity.h"

namespace common {

// Built on the first call and kept until the program ends, so the reference stays valid for
// objects that store it instead of a copy, as ServiceCommands and ServiceRun do.
const ServiceIdentity& agentServiceIdentity() {
  static const ServiceIdentity identity{"Vormetta Message", "Vormetta Syslog Message Service", "QX-sysmsg", {}, "", ""};
  return identity;
}

const ServiceIdentity& tunnelSenderServiceIdentity() {
  static const ServiceIdentity identity{"Vormetta Tunnel Sender", "Vormetta Tunnel Sender Service", "QX-tsend.exe",
                                        {"Tcpip"},
                                        "Service installed.", "Service removed."};
  return identity;
}

}  // namespace common
