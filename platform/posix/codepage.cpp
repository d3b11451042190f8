// The host's narrow code page: Latin-1, as the host event log store's
// narrow records use it.
#include "platform/codepage.h"

#include "platform/event_record.h"

namespace platform {

std::string narrowFromUtf8(const std::string& utf8) {
  std::string out;
  for (char16_t u : platform::utf16FromUtf8(utf8)) out.push_back(u > 0xff ? '?' : static_cast<char>(u));
  return out;
}

int oemCodePage() { return 437; }

int systemDefaultLocale() { return 1033; }

}  // namespace platform
