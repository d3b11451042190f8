// The nine audit messages of the remote administration port as a client
// sees them: facility, severity and text for a peer address.
#pragma once

#include <string>

#include "common/names.h"

namespace remotetest {

// Gives the complete text of message n, to be matched character by character. Messages 5, 6 and 8
// end with a space after the full stop, the others do not, and 7 and 9 have no colon after
// "Service".
inline std::string auditText(int n, const std::string& peer) {
  // The ending shared by messages 1 to 4, placed directly after the peer address.
  const std::string cont = " address. Process will continue with no change to configuration parameters.";
  switch (n) {
    case 1:
      return "Vormetta Syslog Service: Invalid attempt to remotely access program configuration data from " + peer +
             cont;
    case 2: return "Vormetta Syslog Service: No directive used during remote access attempt from " + peer + cont;
    case 3: return "Vormetta Syslog Service: Invalid pass key used during remote access attempt from " + peer + cont;
    case 4: return "Vormetta Syslog Service: Invalid directive used during remote access attempt from " + peer + cont;
    case 5:
      return "Vormetta Syslog Service: Failed remote configuration attempt by " + peer +
             " address. Premature ending to upload transmission. No change to existing configuration parameters. ";
    case 6:
      return "Vormetta Syslog Service: Failed remote configuration attempt by " + peer +
             " address. Unable to configure destination address or port. No change to existing configuration "
             "parameters. ";
    case 7:
      return "Vormetta Syslog Service remotely reconfigured by " + peer +
             " address. Process will now resume execution with the new configuration parameters.";
    case 8:
      return "Vormetta Syslog Service: Failed remote key exchange attempt by " + peer +
             " address. Premature ending to upload transmission. No change to existing encryption parameters. ";
    case 9:
      return "Vormetta Syslog Service successful cipher key exchange by " + peer +
             " address. Process will now resume execution with the new encryption parameters.";
  }
  // Numbers outside 1 to 9 have no text.
  return std::string();
}

// Only the key exchange, message 9, is filed under auth. There is no range check here or in
// auditSeverity: an unknown number counts as an internal error.
inline const char* auditFacility(int n) { return n == 9 ? "auth" : "internal"; }
inline const char* auditSeverity(int n) { return (n == 7 || n == 9) ? "notice" : "error"; }
// The syslog priority is facility times 8 plus severity. With auth as 4 and notice as 5, message 9
// gets 4 * 8 + 5 = 37.
inline int auditPriority(int n) {
  return common::facilityNumber(auditFacility(n)) * 8 + common::severityNumber(auditSeverity(n));
}

}  // namespace remotetest
