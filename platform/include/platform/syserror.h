// The calling thread's last system error and the system's text for it.
#pragma once

#include <string>

namespace platform {

// GetLastError() on win32, errno on posix.
unsigned long lastSystemError();
void setLastSystemError(unsigned long code);

// The system's description of an error code, with its line end (as
// FormatMessage gives it: the text ends in "\r\n"); empty when the system
// has none.
std::string systemErrorDescription(unsigned long code);

}  // namespace platform
