// The Windows shell: the current user's special folders and shell link
// (.lnk) files, made through the shell link object's IShellLinkA and
// IPersistFile interfaces. The host has no shell: on posix every call
// fails.
#pragma once

#include <string>

namespace platform {

enum class SpecialFolder {
  StartMenu,  // CSIDL_STARTMENU: the current user's Start Menu folder
  Desktop,    // CSIDL_DESKTOP
};

// SHGetSpecialFolderLocation and SHGetPathFromIDList; false when the shell
// does not report the folder.
bool specialFolderPath(SpecialFolder folder, std::string* path);

// Saves a shell link to `target` (a Windows path) with a description as
// the file linkFile, between CoInitialize and CoUninitialize. No arguments,
// working directory or icon are set. False when the link cannot be made.
bool createShellLink(const std::string& linkFile, const std::string& target, const std::string& description);

// The target path and the description a shell link file holds; false when
// the file cannot be loaded as a link.
bool readShellLink(const std::string& linkFile, std::string* target, std::string* description);

}  // namespace platform
