// POSIX environment behind platform/env.h. The expansion follows
// ExpandEnvironmentStrings so that configurations behave the same on both targets.
#include "platform/env.h"

#include <cstdlib>

namespace platform {

bool getEnv(const std::string& name, std::string* value) {
  const char* v = std::getenv(name.c_str());
  if (!v) return false;
  if (value) *value = v;
  return true;
}

bool setEnv(const std::string& name, const std::string& value) {
  return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool unsetEnv(const std::string& name) { return ::unsetenv(name.c_str()) == 0; }

std::string expandEnvironment(const std::string& text, std::size_t maxLength) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '%') {
      std::size_t end = text.find('%', i + 1);
      if (end != std::string::npos && end > i + 1) {
        std::string value;
        if (getEnv(text.substr(i + 1, end - i - 1), &value)) {
          out += value;
          i = end + 1;
          continue;
        }
        // Not set: the reference stays, and its closing '%' may open the next one.
        out.append(text, i, end - i);
        i = end;
        continue;
      }
    }
    out += text[i++];
  }
  if (out.size() > maxLength) out.resize(maxLength);
  return out;
}

int systemMajorVersion() { return 0; }

}  // namespace platform
