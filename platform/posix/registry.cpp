// The host registry behind platform/registry.h: a folder tree under
// $VM_HOST_ROOT/registry/HKLM in which keys are folders and string values
// are files holding the value's bytes.
#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "host_names.h"
#include "platform/hostroot.h"
#include "platform/stdio_file.h"

namespace platform {

// An open key of the host registry: the folder it is.
struct RegistryKeyObject {
  std::string dir;
};

namespace {

std::string machineDir() {
  std::string root = hostRoot();
  return root.empty() ? std::string() : root + "/registry/HKLM";
}

// The folder of a key, empty when some level does not exist.
std::string keyDir(const std::string& subKey) {
  std::string dir = machineDir();
  if (dir.empty()) return std::string();
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
  for (const std::string& level : host::keyLevels(subKey)) {
    std::string found = host::findEntry(dir, level, true);
    if (found.empty()) return std::string();
    dir += "/" + found;
  }
  return dir;
}

// Without a host root the host is a machine with nothing but the three
// standard event logs, all empty: the keys below, which have no values.
// Their handles carry these marks in place of a folder.
const char* const kBareEventlogMark = "\x01" "eventlog";
const char* const kBareLogMark = "\x01" "log";

bool isBareLogName(const std::string& name) {
  return host::sameName(name, "Application") || host::sameName(name, "Security") || host::sameName(name, "System");
}

std::string bareMachineKey(const std::string& subKey) {
  std::vector<std::string> levels = host::keyLevels(subKey);
  const char* const eventlog[] = {"SYSTEM", "CurrentControlSet", "Services", "Eventlog"};
  if (levels.size() < 4 || levels.size() > 5) return std::string();
  for (int i = 0; i < 4; ++i) {
    if (!host::sameName(levels[i], eventlog[i])) return std::string();
  }
  if (levels.size() == 4) return kBareEventlogMark;
  return isBareLogName(levels[4]) ? kBareLogMark : std::string();
}

std::vector<std::string> subKeys(const std::string& dir) {
  if (dir == kBareEventlogMark) return {"Application", "Security", "System"};
  if (dir == kBareLogMark) return {};
  return host::listEntries(dir, true);
}

}  // namespace

namespace host {
bool bareHostEventLog(const std::string& logName) { return hostRoot().empty() && isBareLogName(logName); }
}  // namespace host

// The host registry has no classes root.
RegistryKey openClassesRootKey(const std::string&) { return nullptr; }

RegistryKey openLocalMachineKey(const std::string& subKey) {
  std::string dir = hostRoot().empty() ? bareMachineKey(subKey) : keyDir(subKey);
  if (dir.empty()) return nullptr;
  return new RegistryKeyObject{dir};
}

bool enumSubKey(RegistryKey key, unsigned long index, std::size_t nameBufferChars, std::string* name) {
  if (!key) return false;
  std::vector<std::string> names = subKeys(key->dir);
  if (index >= names.size()) return false;
  // The name and its terminating zero must fit the caller's buffer.
  if (names[index].size() + 1 > nameBufferChars) return false;
  *name = names[index];
  return true;
}

bool queryStringValue(RegistryKey key, const std::string& valueName, std::size_t bufferBytes,
                      std::string* value) {
  if (!key) return false;
  const std::string& dir = key->dir;
  if (dir[0] == '\x01') return false;  // the bare machine's keys have no values
  std::string file = host::findEntry(dir, valueName, false);
  if (file.empty()) return false;
  StdioFile f(dir + "/" + file, "rb");
  if (!f) return false;
  std::string content;
  char buf[4096];
  std::size_t n;
  bool fits = true;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
    content.append(buf, n);
    if (content.size() + 1 > bufferBytes) {
      fits = false;
      break;
    }
  }
  f.close();
  if (!fits) return false;
  // A string value ends at its first zero, as the system's string does.
  std::string::size_type zero = content.find('\0');
  if (zero != std::string::npos) content.resize(zero);
  *value = content;
  return true;
}

void closeKey(RegistryKey key) { delete key; }

bool createLocalMachineKey(const std::string& subKey) {
  std::string root = hostRoot();
  if (root.empty()) return false;
  std::string dir = root;
  for (const char* level : {"registry", "HKLM"}) {
    dir += std::string("/") + level;
    ::mkdir(dir.c_str(), 0777);
  }
  // The machine's folder may still be missing (no folder at the host root):
  // even the machine's own key is then not there.
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  for (const std::string& level : host::keyLevels(subKey)) {
    std::string found = host::findEntry(dir, level, true);
    if (found.empty()) {
      if (!host::isPlainName(level)) return false;
      found = level;
      if (::mkdir((dir + "/" + found).c_str(), 0777) != 0) return false;
    }
    dir += "/" + found;
  }
  return true;
}

bool setLocalMachineString(const std::string& subKey, const std::string& valueName, const std::string& value) {
  if (!createLocalMachineKey(subKey)) return false;
  std::string dir = keyDir(subKey);
  std::string file = host::findEntry(dir, valueName, false);
  if (file.empty()) file = valueName;
  StdioFile f(dir + "/" + file, "wb");
  if (!f) return false;
  bool ok = std::fwrite(value.data(), 1, value.size(), f.get()) == value.size();
  return f.close() && ok;
}

bool deleteLocalMachineSubKey(const std::string& parent, const std::string& name) {
  std::string dir = keyDir(parent);
  if (dir.empty()) return false;
  std::string found = host::findEntry(dir, name, true);
  if (found.empty()) return false;
  std::string key = dir + "/" + found;
  // As on the system: a key that has sub-keys of its own stays.
  if (!host::listEntries(key, true).empty()) return false;
  for (const std::string& value : host::listEntries(key, false)) ::unlink((key + "/" + value).c_str());
  return ::rmdir(key.c_str()) == 0;
}

KeyCreation createLocalMachineSubKey(const std::string& parent, const std::string& name) {
  std::string dir = keyDir(parent);
  if (dir.empty() || name.empty()) return KeyCreation::Failed;
  if (!host::findEntry(dir, name, true).empty()) return KeyCreation::OpenedExisting;
  return createLocalMachineKey(parent + "\\" + name) ? KeyCreation::Created : KeyCreation::Failed;
}

bool setLocalMachineStringValue(const std::string& key, const std::string& valueName, const std::string& value) {
  if (keyDir(key).empty()) return false;
  // The host keeps a value's bytes; the terminating zero is the end of the file.
  return setLocalMachineString(key, valueName, value);
}

}  // namespace platform
