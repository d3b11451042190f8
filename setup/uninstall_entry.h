// The uninstall entry: written by the setup, read and removed by the
// uninstall program. The configuration tool reads its InstallLocation.
#pragma once

#include <string>

#include "setup/edition.h"
#include "setup/system_services.h"

namespace setup {

// The buffer the installation directory is read into.
constexpr std::size_t kInstallLocationBytes = 256;

// Deletes the edition's entry and makes it again; only a newly made key
// gets its values (DisplayName, UninstallString, InstallLocation, Version,
// Publisher), so an entry that could not be deleted is left as it is.
// Failures are not reported.
void writeUninstallEntry(SetupRegistry& registry, Edition edition, const std::string& uninstallerPath,
                         const std::string& installLocation);

void deleteUninstallEntry(SetupRegistry& registry, Edition edition);

// The entry's InstallLocation, empty when the key or the value cannot be read.
std::string readInstallLocation(SetupRegistry& registry, Edition edition);

}  // namespace setup
