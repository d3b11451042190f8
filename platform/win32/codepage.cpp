// The ANSI code page of the narrow Win32 functions.
#include "platform/codepage.h"

#include <windows.h>

namespace platform {

// Goes through UTF-16, since Windows converts a code page only to or from it. Each conversion runs
// twice, first for the size and then for the text.
std::string narrowFromUtf8(const std::string& utf8) {
  if (utf8.empty()) return std::string();
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  // A failed conversion hands back the UTF-8 bytes unchanged, not an empty string.
  if (n <= 0) return utf8;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
  // A character that the ANSI code page lacks comes out as "?".
  int m = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, "?", nullptr);
  if (m <= 0) return utf8;
  std::string out(static_cast<std::size_t>(m), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), n, &out[0], m, "?", nullptr);
  return out;
}

int oemCodePage() { return static_cast<int>(::GetOEMCP()); }

int systemDefaultLocale() { return static_cast<int>(::GetSystemDefaultLCID()); }

}  // namespace platform
