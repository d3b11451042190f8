// The server edition's port checks: the server's syslog port must be free
// before the installation, and the HTTP port proposed and entered must
// have nothing listening at it.
#pragma once

#include <string>

#include "setup/system_services.h"

namespace setup {

constexpr const char* kSyslogSettingsFile = "./syslog.cnf";

// Empty when "./syslog.cnf" is missing or its UDP port can be bound on
// every local address; else the message to show. The file's first two
// words must be "udp_port_number" (any case) and a decimal number from 1
// to 65535.
std::string syslogPortCheck(PortProbe& ports);

// Accepted when the text is a port number from 1 to 65535 and a
// connection to it on 127.0.0.1 fails, that is nothing listens there.
bool httpPortAccepted(PortProbe& ports, const std::string& text);

// The first of 80, 88, 888, 8888, 880, 8880 and 8080 that is accepted;
// "80" when none is.
std::string proposedHttpPort(PortProbe& ports);

}  // namespace setup
