// The process environment.
#pragma once

#include <string>

namespace platform {

// True and the value when the variable is set (an empty value counts as set).
bool getEnv(const std::string& name, std::string* value);

// Sets (or, with an empty value on win32, still sets) a variable for this
// process and the programs it starts.
bool setEnv(const std::string& name, const std::string& value);

// Removes a variable from this process's environment (and so from the
// programs it starts afterwards); true when it is not set afterwards.
bool unsetEnv(const std::string& name);

// The system's major version number (GetVersionEx: 5 for XP, 6 for Vista
// and 7); 0 on posix, which has no such number.
int systemMajorVersion();

// Expands %NAME% references as ExpandEnvironmentStrings does: a reference
// to a variable that is not set is left as it stands, "%%" is not special.
// The result is cut to maxLength characters.
std::string expandEnvironment(const std::string& text, std::size_t maxLength = 1000);

}  // namespace platform
