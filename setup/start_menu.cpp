// Start-menu and desktop folders, shortcuts and their removal.
#include "setup/start_menu.h"

#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "platform/stdio_file.h"

namespace setup {

namespace {

std::string underShell(SetupShell& shell, const char* allUsers, const char* profileSub,
                       platform::SpecialFolder folder) {
  std::string path = allUsers;
  std::string profile;
  if (shell.environment("USERPROFILE", &profile)) {
    path = profile + profileSub;
    std::string reported;
    if (shell.specialFolder(folder, &reported)) path = reported;
  }
  return path;
}

std::string child(const std::string& folder, const std::string& name) {
  return folder + platform::pathSeparator() + name;
}

// Deletes every file of a folder, then the folder. False when the folder
// exists but cannot be listed.
bool emptyAndRemove(const std::string& folder) {
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::listMatching(child(folder, "*"), &entries)) return false;
  for (const platform::DirectoryEntry& e : entries) {
    // Sub-folders are not files; they stay, and so does the folder.
    if (!e.status.isDirectory) platform::removeFile(child(folder, e.name));
  }
  platform::removeDirectory(folder);
  // Also true when a sub-folder has kept the folder in place; only a failed listing counts as
  // failure.
  return true;
}

}  // namespace

std::string startMenuFolder(SetupShell& shell) {
  return underShell(shell, "C:\\Documents and Settings\\All Users\\Start Menu\\Programs", "\\Start Menu\\Programs",
                    platform::SpecialFolder::StartMenu);
}

std::string desktopFolder(SetupShell& shell) {
  return underShell(shell, "C:\\Documents and Settings\\All Users\\Desktop", "\\Desktop",
                    platform::SpecialFolder::Desktop);
}

void makeShortcut(SetupShell& shell, const std::string& linkFile, const std::string& target) {
  // Callers build targets on an installation root that uses "/", so "C:/QX/system/wmsgpost.exe" is
  // turned into "C:\QX\system\wmsgpost.exe" here.
  std::string windowsTarget = target;
  for (char& c : windowsTarget) {
    if (c == '/') c = '\\';
  }
  shell.createShortcut(linkFile, windowsTarget, kShortcutDescription);
}

void makeAgentStartMenuItems(SetupShell& shell, const std::string& installationRoot,
                             const std::string& uninstallerPath) {
  std::string menu = startMenuFolder(shell);
  if (!platform::isDirectory(menu)) return;
  std::string folder = child(menu, kAgentStartMenuFolder);
  if (!platform::isDirectory(folder)) platform::makeDirectory(folder);
  // Tested again after the attempt to create it; if the folder is still not there, no links are
  // made.
  if (!platform::isDirectory(folder)) return;
  const std::string tools = installationRoot + "/wintools/";
  const struct {
    const char* link;
    std::string target;
  } items[] = {
      {"Agent Configuration.lnk", tools + "QXConfig.exe"},
      {"Send Syslog Message.lnk", tools + "wmsgpost.exe"},
      {"Uninstall Program Files.lnk", uninstallerPath},
      {"Start And Stop Services.lnk", tools + "QX-wsvc.exe"},
      {"User Manual (PDF).lnk", tools + "WT-MANUAL.pdf"},
  };
  for (const auto& item : items) {
    std::string link = child(folder, item.link);
    // The old link goes even when its target is missing, so no link to a program that is no longer
    // installed is left behind.
    platform::removeFile(link);
    if (platform::fileExists(item.target)) makeShortcut(shell, link, item.target);
  }
}

namespace {

// An Internet shortcut file; false when it cannot be written.
bool writeInternetShortcut(const std::string& path, const std::string& url, const std::string& iconFile) {
  platform::StdioFile f(path, "w");
  if (!f) return false;
  std::fprintf(f.get(), "[InternetShortcut]\n");
  std::fprintf(f.get(), "URL=%s\n", url.c_str());
  // With an empty icon path both icon lines are left out of the file.
  if (!iconFile.empty()) {
    std::fprintf(f.get(), "IconIndex=0\n");
    std::fprintf(f.get(), "IconFile=\"%s\"\n", iconFile.c_str());
  }
  // Written text may sit in the buffer until the file is closed, so the result of the close
  // decides whether the shortcut was written.
  return f.close();
}

std::string backslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

void makeServerShortcuts(SetupShell& shell, const std::string& installationRoot, const std::string& uninstallerPath,
                         const std::string& serverUrl) {
  std::string icon;
  // Tested relative to the working directory but stored as a full path, since the shortcut is used
  // from other places.
  if (platform::fileExists("../s-html/images/favicon.ico")) {
    icon = backslashes(installationRoot + "\\s-html\\images\\favicon.ico");
  }
  // A desktop shortcut that cannot be written ends the function, so the Start menu is then left
  // untouched.
  if (!writeInternetShortcut(child(desktopFolder(shell), kServerDesktopFile), serverUrl, icon)) return;

  // Deleted first, so that links from an earlier installation that are not in the list below
  // disappear.
  deleteStartMenuFolder(shell, kServerStartMenuFolder);
  std::string menu = startMenuFolder(shell);
  if (!platform::isDirectory(menu)) return;
  std::string folder = child(menu, kServerStartMenuFolder);
  if (!platform::makeDirectory(folder)) return;
  writeInternetShortcut(child(folder, "Launch Web Browser.url"), serverUrl, std::string());
  const std::string system = installationRoot + "/system/";
  const struct {
    const char* link;
    std::string target;
  } items[] = {
      {"Send Syslog Message.lnk", system + "wmsgpost.exe"},
      {"Start And Stop Services.lnk", system + "QX-wsvc.exe"},
      {"Log File Import Utility.lnk", system + "QX-importw.exe"},
      {"Uninstall Program Files.lnk", uninstallerPath},
      {"About Vormetta Server.lnk", installationRoot + "/README.txt"},
  };
  for (const auto& item : items) {
    std::string link = child(folder, item.link);
    platform::removeFile(link);
    // An item whose target was not installed gets no link.
    if (platform::fileExists(item.target)) makeShortcut(shell, link, item.target);
  }
}

void deleteStartMenuFolder(SetupShell& shell, const std::string& name) {
  std::string menu = startMenuFolder(shell);
  std::string folder = child(menu, name);
  // If the folder exists but cannot be listed, the older place is not tried either.
  if (platform::isDirectory(folder) && !emptyAndRemove(folder)) return;
  // A second place one level deeper: for the name X it is "Programs\X" below the menu folder, next
  // to "X" directly below it.
  std::string older = child(child(menu, "Programs"), name);
  if (platform::isDirectory(older)) emptyAndRemove(older);
}

void deleteDesktopFile(SetupShell& shell, const std::string& name) {
  platform::removeFile(child(desktopFolder(shell), name));
}

}  // namespace setup
