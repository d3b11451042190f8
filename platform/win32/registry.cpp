// The registry behind platform/registry.h: advapi32 under HKEY_LOCAL_MACHINE.
#include "platform/registry.h"

#include <windows.h>

#include <vector>

namespace platform {

namespace {

// A RegistryKey is the HKEY the system gave.
RegistryKey keyOf(HKEY key) { return reinterpret_cast<RegistryKey>(key); }
HKEY hkeyOf(RegistryKey key) { return reinterpret_cast<HKEY>(key); }

}  // namespace

// Null stands for every failure, a missing key as well as a denied one. A key that is returned
// belongs to the caller, who ends it with closeKey().
RegistryKey openLocalMachineKey(const std::string& subKey) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return keyOf(key);
}

RegistryKey openClassesRootKey(const std::string& subKey) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return keyOf(key);
}

// Callers step index up from 0 until this returns false. The buffer must also hold the closing
// zero: 4 chars take "abc", while "abcd" makes the call fail just as the end of the list does.
bool enumSubKey(RegistryKey key, unsigned long index, std::size_t nameBufferChars, std::string* name) {
  if (!key || nameBufferChars == 0) return false;
  std::vector<char> buf(nameBufferChars);
  DWORD size = static_cast<DWORD>(nameBufferChars);
  if (::RegEnumKeyExA(hkeyOf(key), index, buf.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // On success size counts the name without its closing zero, so exactly the name is copied.
  name->assign(buf.data(), size);
  return true;
}

// A value larger than bufferBytes fails and is not cut short; *value is then left untouched.
bool queryStringValue(RegistryKey key, const std::string& valueName, std::size_t bufferBytes,
                      std::string* value) {
  if (!key || bufferBytes == 0) return false;
  std::vector<char> buf(bufferBytes + 1, 0);
  DWORD size = static_cast<DWORD>(bufferBytes);
  DWORD type = 0;
  if (::RegQueryValueExA(hkeyOf(key), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  // The stored value need not end in a zero; the extra byte makes sure one follows.
  if (size > bufferBytes) size = static_cast<DWORD>(bufferBytes);
  // With bufferBytes 4 and "abcd" stored without a zero, size is 4 and this writes buf[4], the
  // fifth and last byte.
  buf[size] = 0;
  // Copying stops at the first zero, so a stored terminator does not end up in the string.
  value->assign(buf.data());
  return true;
}

void closeKey(RegistryKey key) {
  if (key) ::RegCloseKey(hkeyOf(key));
}

// Missing keys along the path are created too, and a key that already exists counts as success.
bool createLocalMachineKey(const std::string& subKey) {
  HKEY key = nullptr;
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  ::RegCloseKey(key);
  return true;
}

// Unlike setLocalMachineStringValue(), this creates the key when it is missing and stores
// REG_EXPAND_SZ, which marks %NAME% references for the reader to expand.
bool setLocalMachineString(const std::string& subKey, const std::string& valueName, const std::string& value) {
  HKEY key = nullptr;
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  // The size includes the closing zero, as the registry expects for strings: "abc" is stored as 4
  // bytes.
  LONG r = ::RegSetValueExA(key, valueName.c_str(), 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1));
  ::RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

namespace {

// Opens but does not create, so the functions built on it fail when the key is absent. The rights
// cover both adding subkeys and setting values, since its callers need one or the other.
HKEY openForWriting(const std::string& key) {
  HKEY k = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &k) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  return k;
}

}  // namespace

bool deleteLocalMachineSubKey(const std::string& parent, const std::string& name) {
  HKEY p = openForWriting(parent);
  if (!p) return false;
  // Removes the key together with its values, but fails when it still has subkeys.
  LONG r = ::RegDeleteKeyA(p, name.c_str());
  ::RegCloseKey(p);
  return r == ERROR_SUCCESS;
}

KeyCreation createLocalMachineSubKey(const std::string& parent, const std::string& name) {
  HKEY p = openForWriting(parent);
  if (!p) return KeyCreation::Failed;
  HKEY k = nullptr;
  DWORD disposition = 0;
  LONG r = ::RegCreateKeyExA(p, name.c_str(), 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &k, &disposition);
  ::RegCloseKey(p);
  if (r != ERROR_SUCCESS) return KeyCreation::Failed;
  ::RegCloseKey(k);
  // The disposition comes from the very call that created or opened the key, so the answer cannot
  // go stale as a separate check beforehand could.
  return disposition == REG_CREATED_NEW_KEY ? KeyCreation::Created : KeyCreation::OpenedExisting;
}

bool setLocalMachineStringValue(const std::string& key, const std::string& valueName, const std::string& value) {
  HKEY k = openForWriting(key);
  if (!k) return false;
  LONG r = ::RegSetValueExA(k, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1));
  ::RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

}  // namespace platform
