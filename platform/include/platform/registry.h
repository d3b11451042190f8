// The registry under the local machine: open a key, list its sub-keys,
// read a string value, close. advapi32 on win32; on posix the host registry,
// a folder tree under the host root (hostroot.h): keys are folders, values
// are files, names compared without regard to case.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// An open key: a pointer to a type of its own, so that an event log handle
// or a message module cannot be passed for it. nullptr is "none".
struct RegistryKeyObject;
using RegistryKey = RegistryKeyObject*;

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

// The calls an uninstall entry is made and removed with. Each opens the
// parent key for reading, creating sub-keys and setting values.
//
// RegDeleteKey of parent's sub-key name: false when the parent cannot be
// opened, the key is missing, or it still has sub-keys of its own.
bool deleteLocalMachineSubKey(const std::string& parent, const std::string& name);

enum class KeyCreation { Failed, Created, OpenedExisting };
// RegCreateKeyEx of parent's sub-key name (non-volatile, all access, empty
// class); tells whether the key is new or was there already.
KeyCreation createLocalMachineSubKey(const std::string& parent, const std::string& name);

// A REG_SZ value in an existing key, stored with its terminating zero.
bool setLocalMachineStringValue(const std::string& key, const std::string& valueName, const std::string& value);

}  // namespace platform
