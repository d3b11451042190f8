// Name lookups shared by the host registry and the host event log store:
// Windows compares these names without regard to case (A-Z only here),
// while the host file system does not.
#pragma once

#include <string>
#include <vector>

namespace platform {
namespace host {

bool sameName(const std::string& a, const std::string& b);

// The entry of dir whose name equals name without regard to case; empty
// when there is none. Directories only, or regular files only.
std::string findEntry(const std::string& dir, const std::string& name, bool directory);

// The names of the sub-folders (or files) of dir, sorted without regard to case.
std::vector<std::string> listEntries(const std::string& dir, bool directories);

// A name that stays inside its folder: not empty, not "." or "..", no '/'.
bool isPlainName(const std::string& name);

// Splits a backslash-separated key path into its levels (empty levels
// dropped). When a level is not a plain name the result is one level that
// no folder holds, so such a key is never found or made.
std::vector<std::string> keyLevels(const std::string& path);

// True when the host has no root and logName is one of the bare machine's
// three empty standard logs (Application, Security, System).
bool bareHostEventLog(const std::string& logName);

}  // namespace host
}  // namespace platform
