// The registry under the local machine: open a key, list its sub-keys,
// read a string value, close. advapi32 on win32; on posix the host registry,
// a folder tree under the host root (hostroot.h): keys are folders, values
// are files, names compared without regard to case.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

using RegistryKey = void*;

// RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, read access); nullptr on failure.
// subKey separates its levels with backslashes.
RegistryKey openLocalMachineKey(const std::string& subKey);

// RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey, read access); nullptr on failure.
// The host registry holds only the local machine: on posix this is always
// nullptr.
RegistryKey openClassesRootKey(const std::string& subKey);

// RegEnumKeyExA with a name buffer of nameBufferChars characters: false when
// there is no sub-key at index, or when its name does not fit the buffer
// (as the system answers).
bool enumSubKey(RegistryKey key, unsigned long index, std::size_t nameBufferChars, std::string* name);

// RegQueryValueExA of a string value (valueName "" is the key's default
// value) into a buffer of bufferBytes bytes;
// false when the value is absent or does not fit.
bool queryStringValue(RegistryKey key, const std::string& valueName, std::size_t bufferBytes,
                      std::string* value);

void closeKey(RegistryKey key);

// The writing side, for the event log tool and tests: make a key (with
// the levels above it) and set a string value in it.
bool createLocalMachineKey(const std::string& subKey);
bool setLocalMachineString(const std::string& subKey, const std::string& valueName, const std::string& value);

}  // namespace platform
