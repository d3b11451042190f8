/*
 * Checks how setup tells the agent edition from the server edition by the path of its own program,
 * and which uninstall registry key belongs to each.
 */
#include "setup/edition.h"

#include <gtest/gtest.h>

namespace {

using setup::Edition;

// Only the folder directly holding the program counts: wintools\sub is Server although its parent
// would be Agent. The Agent folders here begin with "win" in any case, after either kind of slash,
// while "wi", an empty folder name and a bare file name give Server.
TEST(EditionTest, FolderHoldingTheProgramDecides) {
  const struct {
    const char* path;
    Edition edition;
  } cases[] = {
      {"C:\\Vormetta\\wintools\\QX-install.exe", Edition::Agent},
      {"C:\\Vormetta\\WinTools\\QX-install.exe", Edition::Agent},
      {"C:\\windows\\QX-uninst.exe", Edition::Agent},
      {"D:/dist/WIN/QX-install.exe", Edition::Agent},
      {"C:\\Vormetta\\system\\QX-install.exe", Edition::Server},
      {"C:\\wintools\\sub\\QX-install.exe", Edition::Server},
      {"C:\\wi\\QX-install.exe", Edition::Server},
      {"C:\\Vormetta\\wintool-s\\x\\wintools\\QX-install.exe", Edition::Agent},
      {"QX-install.exe", Edition::Server},
      {"\\QX-install.exe", Edition::Server},
      // A deep folder: the whole path counts, not its first 120 characters.
      {"C:\\Program Files\\A very long folder name that goes on and on\\and another one that is just as "
       "long as the first\\Vormetta\\wintools\\QX-install.exe",
       Edition::Agent},
  };
  for (const auto& c : cases) EXPECT_EQ(setup::editionOfProgram(c.path), c.edition) << c.path;
}

// The two editions need separate keys, so that each has its own uninstall entry.
TEST(EditionTest, UninstallKeyOfEachEdition) {
  EXPECT_EQ(setup::uninstallKeyPath(Edition::Agent),
            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vormetta Syslog Message Service");
  EXPECT_EQ(setup::uninstallKeyPath(Edition::Server),
            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vormetta Framework");
}

}  // namespace
