// GetLastError and FormatMessage behind platform/syserror.h.
#include "platform/syserror.h"

#include <windows.h>

namespace platform {

// Reads and sets the thread's last-error code and turns a code into text, empty when Windows has
// no message for it.
unsigned long lastSystemError() { return ::GetLastError(); }

void setLastSystemError(unsigned long code) { ::SetLastError(code); }

std::string systemErrorDescription(unsigned long code) {
  char* text = nullptr;
  // Windows allocates the buffer and stores its address in text, hence the cast and the LocalFree.
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_ARGUMENT_ARRAY,
                             nullptr, code, LANG_NEUTRAL, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out;
  if (n > 0 && text) out.assign(text, n);
  if (text) ::LocalFree(text);
  return out;
}

}  // namespace platform
