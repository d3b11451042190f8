/*
 * Checks where the Start menu and desktop folders are looked up, which links are made in them and
 * how they are cleared again. A fake shell supplies the environment and the folder locations, and
 * writes each link as a small text file that the tests can read back. Folders and files are real
 * ones below the test's own folder, so presence and removal are checked on disk.
 */
#include "setup/start_menu.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "setup_fakes.h"

namespace {

using testsupport::readFile;

class StartMenuTest : public setuptest::InFolderTest {
 protected:
  void SetUp() override {
    InFolderTest::SetUp();
    menu = dir.file("menu");
    ASSERT_TRUE(platform::makeDirectory(menu));
    // Must be set for the fake's Start menu folder to count at all; without it the lookup gives
    // the fixed All Users path and the links would not land in menu.
    shell.env["USERPROFILE"] = "C:\\Users\\admin";
    shell.folders[platform::SpecialFolder::StartMenu] = menu;
  }
  std::string inMenu(const std::string& name) const { return menu + platform::pathSeparator() + name; }
  // Gives the path only; a test that needs the folder beforehand has to create it.
  std::string folder() const { return inMenu(setup::kAgentStartMenuFolder); }
  std::string link(const std::string& name) const { return folder() + platform::pathSeparator() + name; }

  setuptest::FakeShell shell;
  std::string menu;
};

TEST_F(StartMenuTest, FolderLookup) {
  // A shell of its own, without the profile and folder that SetUp gives the fixture's, so the
  // lookup starts from its last resort and gains one better source at a time.
  setuptest::FakeShell bare;
  EXPECT_EQ(setup::startMenuFolder(bare), "C:\\Documents and Settings\\All Users\\Start Menu\\Programs");
  EXPECT_EQ(setup::desktopFolder(bare), "C:\\Documents and Settings\\All Users\\Desktop");
  bare.env["USERPROFILE"] = "C:\\Users\\admin";
  EXPECT_EQ(setup::startMenuFolder(bare), "C:\\Users\\admin\\Start Menu\\Programs");
  EXPECT_EQ(setup::desktopFolder(bare), "C:\\Users\\admin\\Desktop");
  bare.folders[platform::SpecialFolder::StartMenu] = "C:\\Shell\\Start Menu";
  bare.folders[platform::SpecialFolder::Desktop] = "C:\\Shell\\Desktop";
  EXPECT_EQ(setup::startMenuFolder(bare), "C:\\Shell\\Start Menu");
  EXPECT_EQ(setup::desktopFolder(bare), "C:\\Shell\\Desktop");
  // The shell is asked only when USERPROFILE is set.
  bare.env.clear();
  // The shell's folder is still set to C:\Shell\Start Menu, yet the All Users path comes back,
  // because the profile variable is gone.
  EXPECT_EQ(setup::startMenuFolder(bare), "C:\\Documents and Settings\\All Users\\Start Menu\\Programs");
}

TEST_F(StartMenuTest, LinksOnlyForTargetsThatExist) {
  touch({"root/wintools/QXConfig.exe", "root/wintools/WT-MANUAL.pdf", "root/wintools/QX-uninst.exe"});
  const std::string root = dir.file("root");
  // Made in advance so that the old link has a place to be in before the items are made.
  ASSERT_TRUE(platform::makeDirectory(folder()));
  // An old link whose target is gone is deleted and not made again.
  testsupport::writeFile(link("Send Syslog Message.lnk"), "old");
  const std::string uninstaller = root + "/wintools/QX-uninst.exe";
  setup::makeAgentStartMenuItems(shell, root, uninstaller);

  // Links hold their target with backslashes, so root/wintools/QXConfig.exe has to be compared as
  // root\wintools\QXConfig.exe.
  auto windows = [](std::string path) {
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  };
  EXPECT_EQ(readFile(link("Agent Configuration.lnk")), windows(root + "/wintools/QXConfig.exe") + "|Shortcut");
  EXPECT_EQ(readFile(link("Uninstall Program Files.lnk")), windows(uninstaller) + "|Shortcut");
  EXPECT_EQ(readFile(link("User Manual (PDF).lnk")), windows(root + "/wintools/WT-MANUAL.pdf") + "|Shortcut");
  EXPECT_FALSE(platform::fileExists(link("Send Syslog Message.lnk")));
  EXPECT_FALSE(platform::fileExists(link("Start And Stop Services.lnk")));
}

TEST_F(StartMenuTest, NoStartMenuNoLinks) {
  touch({"root/wintools/QXConfig.exe"});
  // Names a folder that was never created; making the items must not create it either.
  shell.folders[platform::SpecialFolder::StartMenu] = dir.file("missing");
  setup::makeAgentStartMenuItems(shell, dir.file("root"), "x");
  EXPECT_FALSE(platform::fileExists(dir.file("missing")));
}

TEST_F(StartMenuTest, FolderRemovalKeepsAFolderWithASubFolder) {
  // A folder of the same name one level down, in Programs, is cleared by the same call.
  const std::string older = inMenu("Programs") + platform::pathSeparator() + setup::kAgentStartMenuFolder;
  const struct {
    bool subFolder;
    bool folderStays;
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    for (const std::string& f : {folder(), older}) {
      // The result is ignored because Programs is already there from the second pass on.
      platform::makeDirectory(inMenu("Programs"));
      ASSERT_TRUE(platform::makeDirectory(f));
      testsupport::writeFile(f + platform::pathSeparator() + "Agent Configuration.lnk", "x");
      // Not a link, which shows that the removal takes other files as well.
      testsupport::writeFile(f + platform::pathSeparator() + "notes.txt", "x");
      if (c.subFolder) platform::makeDirectory(f + platform::pathSeparator() + "More");
    }
    setup::deleteStartMenuFolder(shell, setup::kAgentStartMenuFolder);
    for (const std::string& f : {folder(), older}) {
      // Used on a folder here, so it has to report folders too. With the sub-folder More inside,
      // the folder stays but its files are still deleted.
      EXPECT_EQ(platform::fileExists(f), c.folderStays) << f;
      EXPECT_FALSE(platform::fileExists(f + platform::pathSeparator() + "Agent Configuration.lnk")) << f;
      EXPECT_FALSE(platform::fileExists(f + platform::pathSeparator() + "notes.txt")) << f;
    }
  }
}

TEST_F(StartMenuTest, DesktopFile) {
  // The profile variable from SetUp is still set, so the lookup takes this folder as the desktop.
  shell.folders[platform::SpecialFolder::Desktop] = dir.path();
  testsupport::writeFile(dir.file("Vormetta.url"), "x");
  testsupport::writeFile(dir.file("Other.url"), "x");
  setup::deleteDesktopFile(shell, "Vormetta.url");
  EXPECT_FALSE(platform::fileExists(dir.file("Vormetta.url")));
  EXPECT_TRUE(platform::fileExists(dir.file("Other.url")));
}

}  // namespace
