// The two service identities.
#include "common/service_identity.h"

namespace common {

const ServiceIdentity& agentServiceIdentity() {
  static const ServiceIdentity identity{"Vormetta Message", "Vormetta Syslog Message Service", {}, "", ""};
  return identity;
}

const ServiceIdentity& tunnelSenderServiceIdentity() {
  static const ServiceIdentity identity{"Vormetta Tunnel Sender", "Vormetta Tunnel Sender Service", {"Tcpip"},
                                        "Service installed.", "Service removed."};
  return identity;
}

}  // namespace common
