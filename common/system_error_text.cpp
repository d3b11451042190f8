// The "%s (0x%x)" error text of operator messages.
#include "common/system_error_text.h"

#include <cstdio>

#include "platform/syserror.h"

namespace common {

std::string systemErrorText(unsigned long code, const std::string& description) {
  // 14 characters hold " (0x", eight hex digits, ")" and the terminator.
  if (description.empty() || description.size() + 14 > kSystemErrorTextBuffer) return std::string();
  // The description ends in its line end; a text too short to have one is
  // kept whole rather than cut before its start.
  std::string text = description.size() >= 2 ? description.substr(0, description.size() - 2) : description;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%lx", code);
  return text + " (0x" + hex + ")";
}

std::string systemErrorText(unsigned long code) {
  return systemErrorText(code, platform::systemErrorDescription(code));
}

std::string systemErrorText() { return systemErrorText(platform::lastSystemError()); }

}  // namespace common
