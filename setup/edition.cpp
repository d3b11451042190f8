// Edition test and edition names.
#include "setup/edition.h"

#include "common/text.h"

namespace setup {

Edition editionOfProgram(const std::string& programPath) {
  // The whole path is looked at, however long it is, so that a deep
  // installation folder cannot turn the agent setup into the server setup.
  std::string path = programPath;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string::size_type name = path.rfind('/');
  if (name == std::string::npos || name == 0) return Edition::Server;
  std::string::size_type folder = path.rfind('/', name - 1);
  if (folder == std::string::npos) return Edition::Server;
  return common::startsWithNoCase(path.substr(folder), "/win") ? Edition::Agent : Edition::Server;
}

std::string uninstallEntryName(Edition edition) {
  return edition == Edition::Agent ? "Vormetta Syslog Message Service" : "Vormetta Framework";
}

std::string uninstallSubKey(Edition edition) { return kUninstallKeyPrefix + uninstallEntryName(edition); }

std::string uninstallKeyPath(Edition edition) {
  return std::string(kUninstallParentKey) + "\\" + uninstallSubKey(edition);
}

std::string productFolder(Edition edition) { return edition == Edition::Agent ? "wintools" : "system"; }

std::string underscoreRule(int length) { return std::string(static_cast<std::size_t>(length), '_') + "\n\n"; }

std::string startupMessage(const std::string& heading, const std::string& lines, int ruleLength) {
  return "\n\n" + heading + "\n\n" + lines + underscoreRule(ruleLength) + kSupportContact + "\n\n";
}

}  // namespace setup
