// The Start-menu folder and the desktop as the setup programs find them,
// the agent edition's shortcuts, and the removal of a Start-menu folder and
// of a desktop file.
#pragma once

#include <string>

#include "setup/system_services.h"

namespace setup {

constexpr const char* kAgentStartMenuFolder = "Vormetta Syslog Agent";
constexpr const char* kServerStartMenuFolder = "Vormetta Framework";
constexpr const char* kServerDesktopFile = "Vormetta.url";
constexpr const char* kShortcutDescription = "Shortcut";

// The All Users default; with USERPROFILE set, that path + "\Start Menu\Programs",
// and then the shell's current-user Start Menu folder if it reports one.
std::string startMenuFolder(SetupShell& shell);
// The same with "\Desktop" and the shell's desktop folder.
std::string desktopFolder(SetupShell& shell);

// One shortcut file: the target with every "/" turned into a backslash,
// saved with the description "Shortcut". A link that cannot be made is
// passed over.
void makeShortcut(SetupShell& shell, const std::string& linkFile, const std::string& target);

// The agent edition's Start-menu items in the folder "Vormetta Syslog
// Agent": each old link is deleted and made again only if its target
// exists. installationRoot uses "/" between levels.
void makeAgentStartMenuItems(SetupShell& shell, const std::string& installationRoot,
                             const std::string& uninstallerPath);

// The server edition's shortcuts: "Vormetta.url" on the desktop pointing
// at serverUrl (with the favicon below the installation root where it
// exists), then the Start-menu folder "Vormetta Framework" made afresh
// with "Launch Web Browser.url" and the links whose targets exist. Without
// the desktop file the Start-menu items are not made.
void makeServerShortcuts(SetupShell& shell, const std::string& installationRoot, const std::string& uninstallerPath,
                         const std::string& serverUrl);

// Deletes the files of the Start-menu folder's sub-folder `name` and then
// the folder (which stays while it holds a sub-folder); then the same for
// the older place below "Programs".
void deleteStartMenuFolder(SetupShell& shell, const std::string& name);

// Deletes a file on the desktop.
void deleteDesktopFile(SetupShell& shell, const std::string& name);

}  // namespace setup
