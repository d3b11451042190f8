// The two editions of the setup and uninstall programs, told apart by the
// folder that holds the program, and what each edition is named by.
#pragma once

#include <string>

namespace setup {

enum class Edition { Agent, Server };

// The agent edition when the name of the folder that holds the program
// begins with "win" in any case ("wintools", "WinTools", "windows"); the
// server edition otherwise. Backslashes and slashes both separate levels.
Edition editionOfProgram(const std::string& programPath);

// The key that holds the uninstall entries under HKEY_LOCAL_MACHINE, and
// the entry name of each edition.
constexpr const char* kUninstallParentKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kUninstallKeyPrefix = "Uninstall\\";
std::string uninstallEntryName(Edition edition);
// kUninstallKeyPrefix + the entry name: the entry's key below the parent.
std::string uninstallSubKey(Edition edition);
// The whole path of the entry's key below HKEY_LOCAL_MACHINE.
std::string uninstallKeyPath(Edition edition);

// The product folder the setup looks for below its start-up folder:
// "wintools" for the agent, "system" for the server.
std::string productFolder(Edition edition);

// The programs' names (the caption of their message boxes) and the titles
// of their windows, by which automation finds them; the windows show no
// caption bar.
constexpr const char* kSetupProgramName = "QX-install";
constexpr const char* kUninstallProgramName = "QX-uninst";
constexpr const char* kSetupWindowTitle = "Vormetta Installer";
constexpr const char* kUninstallWindowTitle = "Vormetta Uninstaller";

// The maker's support contact that ends the setup programs' message boxes.
constexpr const char* kSupportContact = "Vormetta, Inc. Technical Support - support@vormetta.example";

// A rule of `length` underscores followed by two line ends.
std::string underscoreRule(int length);

// A start-up message box text: two line ends, the heading and two line
// ends, the lines, the rule, the support contact and two line ends.
std::string startupMessage(const std::string& heading, const std::string& lines, int ruleLength);

}  // namespace setup
