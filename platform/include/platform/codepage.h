// Texts in the code page of the system's narrow ("A") functions: the code
// page in which the agent reads event log records, source names and
// registry names. Tools that take UTF-8 from the command line convert what
// they hand to those functions, so that both sides spell a name alike.
#pragma once

#include <string>

namespace platform {

// UTF-8 to the narrow code page: on win32 the ANSI code page (CP_ACP), on
// posix the host stand-ins' Latin-1, where a character beyond it becomes
// '?', as in the narrow form of a host event record.
std::string narrowFromUtf8(const std::string& utf8);

// The system's OEM code page (GetOEMCP) and default locale identifier
// (GetSystemDefaultLCID). The host has neither: posix answers those of a
// US English system, 437 and 1033.
int oemCodePage();
int systemDefaultLocale();

}  // namespace platform
