// Win32 environment behind platform/env.h.
#include "platform/env.h"

#include <windows.h>

#include <vector>

namespace platform {

// Reads, writes and expands environment variables of the process and tells the Windows major
// version. Reading and expanding take two passes: a call without a buffer gives the size, a second
// one fills a buffer made to fit.
bool getEnv(const std::string& name, std::string* value) {
  DWORD n = ::GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (n == 0) {
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    if (value) value->clear();
    return true;
  }
  std::vector<char> buf(n + 1);
  DWORD m = ::GetEnvironmentVariableA(name.c_str(), buf.data(), n + 1);
  // The size in n counts the terminating null, m does not: for "abc" they are 4 and 3.
  if (value) value->assign(buf.data(), m);
  return true;
}

bool setEnv(const std::string& name, const std::string& value) {
  return ::SetEnvironmentVariableA(name.c_str(), value.c_str()) != 0;
}

bool unsetEnv(const std::string& name) {
  // A null value deletes the variable; deleting one that is not set fails
  // with ERROR_ENVVAR_NOT_FOUND, which is the state asked for.
  return ::SetEnvironmentVariableA(name.c_str(), nullptr) != 0 || ::GetLastError() == ERROR_ENVVAR_NOT_FOUND;
}

int systemMajorVersion() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!::GetVersionExA(&info)) return 0;
  return static_cast<int>(info.dwMajorVersion);
}

// If either pass fails, the unexpanded text is returned instead. Both results are cut to maxLength
// bytes, so with 5 "C:\Windows" becomes "C:\Wi".
std::string expandEnvironment(const std::string& text, std::size_t maxLength) {
  DWORD n = ::ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
  if (n == 0) return text.substr(0, maxLength);
  std::vector<char> buf(n + 1);
  DWORD m = ::ExpandEnvironmentStringsA(text.c_str(), buf.data(), n + 1);
  if (m == 0 || m > n + 1) return text.substr(0, maxLength);
  std::string out(buf.data());
  if (out.size() > maxLength) out.resize(maxLength);
  return out;
}

}  // namespace platform
