// The uninstall entry in the registry.
#include "setup/uninstall_entry.h"

namespace setup {

// Keeps an edition's uninstall entry: the setup writes it afresh, the uninstall program reads the
// install location from it and later deletes it. The edition alone picks the key, so all three
// functions meet at the same entry.
void writeUninstallEntry(SetupRegistry& registry, Edition edition, const std::string& uninstallerPath,
                         const std::string& installLocation) {
  const std::string subKey = uninstallSubKey(edition);
  registry.deleteSubKey(kUninstallParentKey, subKey);
  if (registry.createSubKey(kUninstallParentKey, subKey) != SetupRegistry::Creation::Created) return;
  const std::string key = uninstallKeyPath(edition);
  registry.setString(key, "DisplayName", uninstallEntryName(edition));
  registry.setString(key, "UninstallString", uninstallerPath);
  registry.setString(key, "InstallLocation", installLocation);
  registry.setString(key, "Version", "1.0.0");
  registry.setString(key, "Publisher", "Vormetta, Inc.");
}

void deleteUninstallEntry(SetupRegistry& registry, Edition edition) {
  registry.deleteSubKey(kUninstallParentKey, uninstallSubKey(edition));
}

std::string readInstallLocation(SetupRegistry& registry, Edition edition) {
  std::string location;
  // Anything a failed read left in the string is dropped, so callers need to test only for empty,
  // as startUninstall does.
  if (!registry.readString(uninstallKeyPath(edition), "InstallLocation", kInstallLocationBytes, &location)) {
    return std::string();
  }
  return location;
}

}  // namespace setup
