// The uninstall wizard's agent edition: start-up, pages and removal, with
// a recording view and fake system services.
#include "setup/uninstall_wizard.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "setup/setup_ids.h"
#include "setup/uninstall_entry.h"
#include "setup_fakes.h"

namespace {

using setup::Edition;

const std::string kAgentKey =
    "software\\microsoft\\windows\\currentversion\\uninstall\\vormetta syslog message service";

// Sets up an installed agent: a start menu folder, a tools folder that holds only the uninstaller,
// and a registry entry pointing to it. Tests add the agent programs they need, then either call
// start() for the start-up checks or drive the wizard through the view.
class UninstallWizardTest : public setuptest::InFolderTest {
 protected:
  void SetUp() override {
    InFolderTest::SetUp();
    touch({"menu/x", "Vormetta/wintools/QX-uninst.exe"});
    tools = dir.file("Vormetta/wintools");
    sys.shell.env["USERPROFILE"] = "C:\\Users\\admin";
    sys.shell.folders[platform::SpecialFolder::StartMenu] = dir.file("menu");
    setup::writeUninstallEntry(sys.registry, Edition::Agent, tools + "/QX-uninst.exe", tools);
  }
  // Runs the start-up checks as if the uninstaller had been started from the tools folder. The
  // lambda reads managerOpens when it is called, so a test can change the answer between two
  // starts. The local edition hides the member of the same name, and both it and location are
  // discarded.
  bool start(std::string* message) {
    setup::UninstallStartupInput input;
    input.programPath = tools + "/QX-uninst.exe";
    input.managerOpens = [this] { return managerOpens; };
    Edition edition;
    std::string location;
    return setup::startUninstall(input, sys.registry, &edition, &location, message);
  }
  void open() { wizard.onInit(view); }
  const setuptest::Control& c(int id) { return view.controls[id]; }
  // A failed ASSERT in a helper leaves only the helper, so the calling test goes on after an
  // unusable control.
  void click(int id) { ASSERT_TRUE(view.click(wizard, id)) << "control " << id << " is not usable"; }
  // Goes to the second page, ticks the box that enables Next, and clicks Next again, which carries
  // out the whole removal. The timeline is cleared just before that click, so it holds only the
  // removal's own commands and pauses.
  void toRemoval() {
    open();
    click(IDC_UNINST_NEXT);
    view.tick(wizard, IDC_UNINST_CONFIRM);
    sys.timeline.clear();
    click(IDC_UNINST_NEXT);
  }

  std::string tools;
  bool managerOpens = true;
  setuptest::FakeSystem sys;
  setuptest::FakeView view;
  setup::AgentUninstall edition;
  // Must stay below edition and sys: members are initialized in the order they are declared, and
  // the wizard is built from both.
  setup::UninstallWizard wizard{edition, sys.services};
};

TEST_F(UninstallWizardTest, StartUpChecks) {
  // The common ending of the three expected messages: a line of 56 underscores, then the support
  // contact.
  const std::string tail = std::string(56, '_') + "\n\n" + setup::kSupportContact + "\n\n";
  const std::string notFound =
      "\n\nCANNOT CONTINUE WITH PROCEDURE.\n\nThe installation directory is not found in the registry.\n"
      "The program may have been previously uninstalled.\nCheck the Windows registry for more information.\n" + tail;
  const std::string noTools =
      "\n\nCANNOT CONTINUE WITH PROCEDURE.\n\nYou cannot install from this current directory.\n"
      "(Cannot find the Windows Tool files.)\nChange directories to \"wintools\" directory.\n"
      "Re-execute this program from that location.\n" + tail;
  const std::string noManager =
      "\n\nCANNOT CONTINUE WITH PROCEDURE.\n\nYou do not have access to the Windows Service Manager.\n"
      "An \"Administrator\" login is required to install.\nLogin to system as \"Administrator\" before "
      "proceeding.\n" + tail;
  std::string message;
  // The registered folder exists but holds neither agent program yet.
  EXPECT_FALSE(start(&message));
  EXPECT_EQ(message, noTools);

  // Either agent program is enough.
  for (const char* program : {"QX-fmon.exe", "QX-sysmsg.exe"}) {
    // The second round must find QX-sysmsg.exe alone, so the file of the first round goes. In the
    // first round there is nothing to remove.
    platform::removeFile(tools + "/QX-fmon.exe");
    testsupport::writeFile(tools + "/" + program, "");
    message.clear();
    EXPECT_TRUE(start(&message)) << program << message;
    // A successful start also makes the tools folder current, which the removal's ".\" commands
    // rely on.
    EXPECT_EQ(platform::fullPath("."), platform::fullPath(tools));
  }
  // QX-sysmsg.exe is left over from the loop, so the check for the tools passes and the service
  // manager decides.
  managerOpens = false;
  EXPECT_FALSE(start(&message));
  EXPECT_EQ(message, noManager);

  // An entry that is gone (an earlier uninstall), or a folder that is gone.
  sys.registry.keys[kAgentKey]["InstallLocation"] = dir.file("gone");
  // managerOpens is still false, so this message shows that the folder is checked before the
  // service manager.
  EXPECT_FALSE(start(&message));
  EXPECT_EQ(message, notFound);
  setup::deleteUninstallEntry(sys.registry, Edition::Agent);
  EXPECT_FALSE(start(&message));
  EXPECT_EQ(message, notFound);
}

TEST_F(UninstallWizardTest, PagesAndTheConfirmationBox) {
  // start() is not used here, so the test sets the directory that a successful start-up would have
  // set.
  ASSERT_TRUE(platform::setCurrentDirectory(tools));
  open();
  EXPECT_EQ(c(0).text, "Vormetta Uninstaller");
  EXPECT_EQ(c(IDC_UNINST_PAGE_TEXT).text, edition.introductionText());
  // rfind with position 0 can match only at the beginning, which makes this a test of the prefix.
  EXPECT_EQ(c(IDC_UNINST_PAGE_TEXT).text.rfind("Vormetta Windows Agent - Uninstall Program.\n\n", 0), 0u);
  EXPECT_TRUE(c(IDC_UNINST_NEXT).enabled);
  EXPECT_FALSE(c(IDC_UNINST_PREV).enabled);
  EXPECT_FALSE(c(IDC_UNINST_CONFIRM).shown);
  EXPECT_FALSE(c(IDC_UNINST_FINISH).enabled);

  click(IDC_UNINST_NEXT);
  EXPECT_EQ(wizard.page(), 2);
  // The site shown is the parent of the installation directory.
  EXPECT_EQ(c(IDC_UNINST_PAGE_TEXT).text, setup::uninstallConfirmationText(platform::fullPath(dir.file("Vormetta"))));
  EXPECT_TRUE(c(IDC_UNINST_CONFIRM).shown);
  EXPECT_FALSE(c(IDC_UNINST_NEXT).enabled);
  EXPECT_TRUE(c(IDC_UNINST_PREV).enabled);
  // The first tick checks the box and enables Next; the second clears it and disables Next again.
  view.tick(wizard, IDC_UNINST_CONFIRM);
  EXPECT_TRUE(c(IDC_UNINST_NEXT).enabled);
  view.tick(wizard, IDC_UNINST_CONFIRM);
  EXPECT_FALSE(c(IDC_UNINST_NEXT).enabled);

  click(IDC_UNINST_PREV);
  EXPECT_EQ(wizard.page(), 1);
  EXPECT_EQ(c(IDC_UNINST_PAGE_TEXT).text, edition.introductionText());
  // Moving between the pages has run no command and made no pause; only Next on the confirmed
  // second page does.
  EXPECT_TRUE(sys.timeline.empty());
  click(IDC_UNINST_CANCEL);
  EXPECT_TRUE(view.ended);
  EXPECT_EQ(view.endResult, IDC_UNINST_CANCEL);
}

TEST_F(UninstallWizardTest, RemovalOfWhatIsThere) {
  // Programs present, and the exact commands expected in order: stops come before removals. With
  // all three files that is two stops and three removals; QX-tsend gets its commands only where
  // its file exists.
  const struct {
    std::vector<std::string> programs;
    std::vector<std::string> commands;
  } cases[] = {
      {{"QX-sysmsg.exe", "QX-tsend.exe", "QX-fmon.exe"},
       {"run .\\QX-sysmsg.exe -stop", "run .\\QX-tsend.exe -stop", "run .\\QX-sysmsg.exe -remove",
        "run .\\QX-tsend.exe -remove", "run .\\QX-fmon.exe -remove"}},
      {{"QX-sysmsg.exe"}, {"run .\\QX-sysmsg.exe -stop", "run .\\QX-sysmsg.exe -remove"}},
      // Only the file monitor: QX-sysmsg is still told to stop; QX-fmon has no stop of its own.
      {{"QX-fmon.exe"}, {"run .\\QX-sysmsg.exe -stop", "run .\\QX-fmon.exe -remove"}},
  };
  for (const auto& cs : cases) {
    ASSERT_TRUE(platform::setCurrentDirectory(tools));
    for (const char* f : {"QX-sysmsg.exe", "QX-fmon.exe", "QX-tsend.exe"}) platform::removeFile(f);
    touch(cs.programs);
    // The previous round deleted the entry. Without a new one, the check that it is gone would
    // pass without proving anything.
    setup::writeUninstallEntry(sys.registry, Edition::Agent, tools + "/QX-uninst.exe", tools);
    setuptest::FakeView fresh;
    // The view is reset but the wizard is kept, so onInit, called through toRemoval, has to bring
    // it back to its first page.
    view = fresh;
    toRemoval();
    EXPECT_EQ(sys.commandsRun(), cs.commands);
    EXPECT_EQ(sys.registry.keys.count(kAgentKey), 0u);
    EXPECT_EQ(c(IDC_UNINST_PAGE_TEXT).text, setup::uninstallCompletionText());
    EXPECT_FALSE(c(IDC_UNINST_CANCEL).enabled);
    EXPECT_TRUE(c(IDC_UNINST_FINISH).enabled);
    // Every product file stays.
    for (const std::string& p : cs.programs) EXPECT_TRUE(platform::fileExists(p)) << p;
    EXPECT_TRUE(platform::fileExists("QX-uninst.exe"));
  }
}

TEST_F(UninstallWizardTest, RemovalStepsWithTheirLinesAndPauses) {
  ASSERT_TRUE(platform::setCurrentDirectory(tools));
  touch({"QX-sysmsg.exe"});
  view.history.clear();
  toRemoval();
  // The service is stopped before the registry keys go and removed after them. Both commands are
  // followed by pauses of 500 and 200.
  const setuptest::Timeline expected = {
      "pause 100",  "run .\\QX-sysmsg.exe -stop",   "pause 500", "pause 200",
      "pause 1000",  // registry keys
      "pause 1000", "run .\\QX-sysmsg.exe -remove", "pause 500", "pause 200",
      "pause 1000",  // Start-menu items
      "pause 1000",
  };
  EXPECT_EQ(sys.timeline, expected);
  const std::vector<std::string>& shown = view.history[IDC_UNINST_PAGE_TEXT];
  const std::string all = "Stopping Vormetta Service...\nRemoving Registry Keys...\nRemoving Windows Service...\n"
                          "Removing Start Menu Items...\nFinishing Uninstall Process...\n";
  // With fewer than two texts, size() - 2 would wrap round to a huge index. The progress lines
  // pile up in one control, so the last text but one holds all five, and the completion text then
  // replaces them.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2], all);
  EXPECT_EQ(shown.back(), setup::uninstallCompletionText());
}

TEST_F(UninstallWizardTest, StartMenuFolderWithASubFolderIsEmptiedButKept) {
  ASSERT_TRUE(platform::setCurrentDirectory(tools));
  // Seen from Vormetta/wintools, "../../menu" is the start menu folder that SetUp gave to the fake
  // shell.
  touch({"QX-sysmsg.exe", "../../menu/Vormetta Syslog Agent/Agent Configuration.lnk",
         "../../menu/Vormetta Syslog Agent/Extra/keep.txt"});
  toRemoval();
  const std::string folder = dir.file("menu") + platform::pathSeparator() + "Vormetta Syslog Agent";
  // fileExists has to answer true for folders as well, here and for Extra.
  EXPECT_TRUE(platform::fileExists(folder));
  EXPECT_FALSE(platform::fileExists(folder + platform::pathSeparator() + "Agent Configuration.lnk"));
  EXPECT_TRUE(platform::fileExists(folder + platform::pathSeparator() + "Extra"));
}

TEST_F(UninstallWizardTest, OnlyFinishEndsTheWizardAfterTheRemoval) {
  ASSERT_TRUE(platform::setCurrentDirectory(tools));
  touch({"QX-sysmsg.exe"});
  open();
  wizard.onOk();  // Enter: Finish is still disabled
  EXPECT_FALSE(view.ended);
  click(IDC_UNINST_NEXT);
  view.tick(wizard, IDC_UNINST_CONFIRM);
  click(IDC_UNINST_NEXT);
  wizard.onCancel();
  EXPECT_FALSE(view.ended);
  // Calls the view directly, because the click helper would report the disabled button as a
  // failure.
  EXPECT_FALSE(view.click(wizard, IDC_UNINST_CANCEL));
  click(IDC_UNINST_FINISH);
  EXPECT_TRUE(view.ended);
  EXPECT_EQ(view.endResult, IDC_UNINST_FINISH);
}

TEST_F(UninstallWizardTest, UserProgramAfterFinish) {
  ASSERT_TRUE(platform::setCurrentDirectory(tools));
  setup::startUserProgram(sys.runner);
  EXPECT_TRUE(sys.runner.commands.empty());
  touch({"QX-UNINST.bat"});
  setup::startUserProgram(sys.runner);
  EXPECT_EQ(sys.commandsRun(), std::vector<std::string>{"run .\\QX-UNINST.bat"});
  // The run is the only entry: no pause follows it, unlike the commands of the removal.
  EXPECT_TRUE(sys.timeline.size() == 1) << "not waited for";
}

}  // namespace
