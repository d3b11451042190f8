// errno and strerror behind platform/syserror.h.
#include "platform/syserror.h"

#include <cerrno>
#include <cstring>

namespace platform {

unsigned long lastSystemError() { return static_cast<unsigned long>(errno); }

void setLastSystemError(unsigned long code) { errno = static_cast<int>(code); }

std::string systemErrorDescription(unsigned long code) {
  if (code == 0) return std::string();
  const char* text = std::strerror(static_cast<int>(code));
  if (!text || !*text) return std::string();
  // The same shape as FormatMessage's text, line end included.
  return std::string(text) + ".\r\n";
}

}  // namespace platform
