// The setup wizard's agent edition run through its pages with a recording
// view and fake system services, in a wintools folder of its own.
#include "setup/setup_wizard.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files.h"
#include "setup/agent_setup.h"
#include "setup/setup_ids.h"
#include "setup_fakes.h"

namespace {

using testsupport::readFile;

// A comment line, the address line that the installation rewrites, and a port line that must come
// through unchanged.
const char kTemplate[] = "# shipped\nDestinationAddress 127.0.0.1\nDestinationPort 514\n";

// Drives the wizard as a user would: view passes clicks, ticks and typed text to it and records
// what it shows, while sys notes the pauses and commands it asks for in one timeline. The wizard
// works on the fixture's state, so tests read the page and the destination straight from there.
class SetupWizardTest : public setuptest::InFolderTest {
 protected:
  void SetUp() override {
    InFolderTest::SetUp();
    // Paths are relative to the test's folder here; after the change to wintools below, ship()
    // puts its files beside the setup.
    touch({"menu/x", "Vormetta/wintools/QX-install.exe", "Vormetta/wintools/QX-uninst.exe",
           "Vormetta/wintools/QXConfig.exe"});
    sys.shell.env["USERPROFILE"] = "C:\\Users\\admin";
    sys.shell.folders[platform::SpecialFolder::StartMenu] = dir.file("menu");
    ASSERT_TRUE(platform::setCurrentDirectory("Vormetta/wintools"));
    state.installationRoot = platform::fullPath("..");
    sys.lookup.names["loghost"] = 0x0a090807;
  }
  // The programs beside the setup.
  void ship(const std::vector<std::string>& files) { touch(files); }
  void open() { wizard.onInit(view); }
  const setuptest::Control& c(int id) { return view.controls[id]; }
  std::string pageText() { return c(IDC_SETUP_PAGE_TEXT).text; }
  // A failed ASSERT returns from this helper alone, so the calling test goes on after an unusable
  // control.
  void click(int id) { ASSERT_TRUE(view.click(wizard, id)) << "control " << id << " is not usable"; }
  // From the welcome page to the ready page with a destination.
  void toReadyPage(const std::string& destination) {
    view.tick(wizard, IDC_SETUP_AGREE);
    click(IDC_SETUP_NEXT);
    view.type(IDC_SETUP_ENTRY, destination);
    click(IDC_SETUP_NEXT);
  }
  bool usable(int id) { return c(id).enabled && c(id).shown; }

  setuptest::FakeSystem sys;
  setuptest::FakeView view;
  setup::SetupState state;
  setup::AgentSetupPages pages;
  // Declared after state, pages and sys because its initialiser uses them, and members are
  // constructed in the order of their declaration.
  setup::SetupWizard wizard{state, pages, sys.services};
};

TEST_F(SetupWizardTest, WelcomePageNeedsTheTickedBox) {
  ship({"QX-sysmsg.exe"});
  open();
  EXPECT_EQ(state.page, 1);
  EXPECT_EQ(c(0).text, "Vormetta Installer");  // the window's title, shown in no caption bar
  EXPECT_EQ(pageText().rfind("Vormetta Windows Agent Setup Program:\n\n", 0), 0u) << pageText();
  EXPECT_TRUE(usable(IDC_SETUP_AGREE));
  EXPECT_FALSE(c(IDC_SETUP_AGREE).checked);
  EXPECT_FALSE(c(IDC_SETUP_ENTRY).shown);
  EXPECT_FALSE(c(IDC_SETUP_NEXT).enabled);
  EXPECT_FALSE(c(IDC_SETUP_PREV).enabled);
  EXPECT_FALSE(c(IDC_SETUP_FINISH).enabled);
  EXPECT_TRUE(c(IDC_SETUP_EXIT).enabled);
  EXPECT_TRUE(c(IDC_SETUP_LABEL).shown);
  EXPECT_EQ(c(IDC_SETUP_LABEL).text, "");
  // The list gets its five entries even though the welcome page keeps it hidden.
  EXPECT_EQ(c(IDC_SETUP_ENCODING).items.size(), 5u);
  EXPECT_FALSE(c(IDC_SETUP_ENCODING).shown);
  EXPECT_FALSE(c(IDC_SETUP_LANGUAGE).shown);

  view.tick(wizard, IDC_SETUP_AGREE);
  EXPECT_TRUE(c(IDC_SETUP_NEXT).enabled);
  // The second tick clears the box again, and Next follows it.
  view.tick(wizard, IDC_SETUP_AGREE);
  EXPECT_FALSE(c(IDC_SETUP_NEXT).enabled);
}

TEST_F(SetupWizardTest, WelcomeTitleNamesWhatIsShipped) {
  const struct {
    std::vector<std::string> files;
    const char* title;
  } cases[] = {
      {{"QX-sysmsg.exe"}, "Vormetta Windows Agent Setup Program:"},
      {{"QX-fmon.exe"}, "Vormetta File Integrity Monitor Agent Setup Program:"},
      {{"QX-sysmsg.exe", "QX-fmon.exe"}, "Vormetta Windows Agent / File Integrity Monitor Setup:"},
  };
  for (const auto& cs : cases) {
    // Both are removed before each case; a QX-sysmsg.exe left over from the first would give the
    // second case the joint title.
    for (const char* f : {"QX-sysmsg.exe", "QX-fmon.exe"}) platform::removeFile(f);
    ship(cs.files);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // starts-with check.
    EXPECT_EQ(setup::agentWelcomeText().rfind(std::string(cs.title) + "\n\n", 0), 0u) << cs.title;
  }
  EXPECT_NE(setup::agentWelcomeText().find("\"View License\""), std::string::npos);
  // The last case's files are still in place, so this is the text for both programs. Starting at
  // 40 skips the opening of its 54-character title, so the match has to come from the text below
  // it.
  EXPECT_NE(setup::agentWelcomeText().find("Vormetta Windows Agent\n", 40), std::string::npos);
}

TEST_F(SetupWizardTest, DestinationPageAndPrevToTheFirstPage) {
  ship({"QX-sysmsg.exe"});
  open();
  view.tick(wizard, IDC_SETUP_AGREE);
  click(IDC_SETUP_NEXT);
  EXPECT_EQ(state.page, 2);
  EXPECT_TRUE(usable(IDC_SETUP_ENTRY));
  EXPECT_EQ(c(IDC_SETUP_ENTRY).text, "");
  EXPECT_EQ(c(IDC_SETUP_LABEL).text, "Enter Syslog Server Host / IP Address:");
  EXPECT_EQ(pageText(), setup::agentDestinationText());
  EXPECT_FALSE(c(IDC_SETUP_AGREE).shown);
  EXPECT_TRUE(c(IDC_SETUP_PREV).enabled);
  EXPECT_TRUE(c(IDC_SETUP_NEXT).enabled);

  // < Prev from the destination page and from the ready page.
  for (int depth : {2, 3}) {
    if (depth == 3) toReadyPage("10.1.2.3");
    ASSERT_EQ(state.page, depth == 2 ? 2 : 3);
    click(IDC_SETUP_PREV);
    EXPECT_EQ(state.page, 1);
    EXPECT_EQ(pageText(), setup::agentWelcomeText());
    // Going back takes the consent away: the box has to be ticked anew before Next works.
    EXPECT_FALSE(c(IDC_SETUP_AGREE).checked);
    EXPECT_FALSE(c(IDC_SETUP_NEXT).enabled);
    EXPECT_FALSE(c(IDC_SETUP_ENTRY).shown);
    // Goes forward to page 2 again, where the second round begins; after that round the wizard
    // simply stays on page 1.
    if (depth == 2) {
      view.tick(wizard, IDC_SETUP_AGREE);
      click(IDC_SETUP_NEXT);
    }
  }
}

TEST_F(SetupWizardTest, VerificationAcceptsOrStepsBack) {
  ship({"QX-sysmsg.exe"});
  const std::string refusal =
      "ERROR: Invalid Syslog Hostname Entered.\nSelect a different Syslog hostname or IP address.\n"
      "No further action can be taken at this time.\n\nClick \"OK\" to close this window...\n"
      "Then fix problem, and reclick \"Next\" to continue.\n" + std::string(56, '_') + "\n\n" +
      "If problem persists, contact technical support:\n" + setup::kSupportContact + "\n";
  const struct {
    const char* typed;
    const char* verified;  // empty: refused
  } cases[] = {
      {"", ""}, {"256.1.1.1", ""}, {"no-such-host", ""}, {"10.1.2.3", "10.1.2.3"}, {"loghost", "10.9.8.7"},
  };
  for (const auto& cs : cases) {
    setuptest::FakeView fresh;
    // A new view drops the boxes, texts and ticks of the round before, and open() then brings the
    // wizard back to page 1. The timeline is emptied as well, because the check on its front needs
    // the first event of this round.
    view = fresh;
    sys.timeline.clear();
    open();
    toReadyPage(cs.typed);
    // The verification text has been replaced by the time the click returns, so it is looked for
    // among the recorded texts and not on the page.
    const std::vector<std::string>& shown = view.history[IDC_SETUP_PAGE_TEXT];
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Verifying Specified Syslog Host..."), shown.end()) << cs.typed;
    if (std::string(cs.verified).empty()) {
      EXPECT_EQ(view.boxes, std::vector<std::string>{refusal}) << cs.typed;
      EXPECT_EQ(state.page, 2) << cs.typed;
      EXPECT_EQ(pageText(), setup::agentDestinationText());
      EXPECT_EQ(c(IDC_SETUP_ENTRY).text, "");
      EXPECT_EQ(state.destination, "127.0.0.1");
    } else {
      EXPECT_TRUE(view.boxes.empty()) << cs.typed;
      EXPECT_EQ(state.page, 3);
      EXPECT_EQ(state.destination, cs.verified);
      EXPECT_EQ(pageText(), setup::agentReadyText(cs.verified));
      EXPECT_NE(pageText().find(std::string("Syslog messages will be sent to address: \"") + cs.verified + "\"\n\n"),
                std::string::npos);
      EXPECT_TRUE(c(IDC_SETUP_NEXT).enabled);
      EXPECT_TRUE(c(IDC_SETUP_PREV).enabled);
      EXPECT_FALSE(c(IDC_SETUP_ENTRY).shown);
    }
    // Holds for accepted and refused input alike: even an empty entry is answered only after a
    // one-second wait.
    EXPECT_EQ(sys.timeline.front(), "pause 1000") << cs.typed;
    // The state outlives the round. Without this, a refused case placed after an accepted one
    // would find that one's address instead of the loopback address checked above.
    state.destination = "127.0.0.1";
  }
}

TEST_F(SetupWizardTest, InstallationRunsItsCommandsInOrder) {
  const struct {
    std::vector<std::string> programs;
    std::vector<std::string> commands;
  } cases[] = {
      {{"QX-sysmsg.exe"},
       {"run .\\QX-sysmsg.exe -stop", "run .\\QX-sysmsg.exe -install", "run .\\QX-sysmsg.exe -mode auto",
        "run .\\QX-sysmsg.exe -start"}},
      {{"QX-sysmsg.exe", "QX-fmon.exe", "QX-tsend.exe"},
       {"run .\\QX-sysmsg.exe -stop", "run .\\QX-sysmsg.exe -install", "run .\\QX-fmon.exe -install",
        "run .\\QX-tsend.exe -install", "run .\\QX-sysmsg.exe -mode auto", "run .\\QX-sysmsg.exe -start",
        "run .\\QX-fmon.exe -mode auto", "run .\\QX-fmon.exe -start"}},
      {{"QX-sysmsg.exe", "QX-tsend.exe"},
       {"run .\\QX-sysmsg.exe -stop", "run .\\QX-sysmsg.exe -install", "run .\\QX-tsend.exe -install",
        "run .\\QX-sysmsg.exe -mode auto", "run .\\QX-sysmsg.exe -start"}},
      // Only the file monitor: QX-sysmsg is still stopped and started (and fails silently).
      {{"QX-fmon.exe"},
       {"run .\\QX-sysmsg.exe -stop", "run .\\QX-fmon.exe -install", "run .\\QX-sysmsg.exe -mode auto",
        "run .\\QX-sysmsg.exe -start", "run .\\QX-fmon.exe -mode auto", "run .\\QX-fmon.exe -start"}},
  };
  for (const auto& cs : cases) {
    // The configuration files go too: one made in an earlier round would break the checks below,
    // which expect a .cnf exactly where its program is shipped.
    for (const char* f : {"QX-sysmsg.exe", "QX-fmon.exe", "QX-tsend.exe", "QX-sysmsg.cnf", "QX-fmon.cnf",
                          "QX-tsend.cnf"}) {
      platform::removeFile(f);
    }
    ship(cs.programs);
    for (const char* t : {"QX-sysmsg.cnf-inst", "QX-fmon.cnf-inst", "QX-tsend.cnf-inst"}) {
      testsupport::writeFile(t, kTemplate);
    }
    setuptest::FakeView fresh;
    view = fresh;
    open();
    toReadyPage("10.1.2.3");
    // Drops the pause of the host verification, leaving the events of the installation itself.
    sys.timeline.clear();
    click(IDC_SETUP_NEXT);
    // Pauses are not part of this list. With all three programs, the three installs come before
    // the first start, and QX-tsend gets neither a mode nor a start.
    EXPECT_EQ(sys.commandsRun(), cs.commands) << cs.commands.size();
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_EQ(pageText(), setup::agentCompletionText());
    EXPECT_FALSE(c(IDC_SETUP_EXIT).enabled);
    EXPECT_TRUE(c(IDC_SETUP_FINISH).enabled);
    EXPECT_FALSE(c(IDC_SETUP_NEXT).enabled);
    // All three templates are present in every case, so whether a .cnf appears depends on its
    // program and not on its template.
    EXPECT_EQ(platform::fileExists("QX-sysmsg.cnf"), platform::fileExists("QX-sysmsg.exe"));
    EXPECT_EQ(platform::fileExists("QX-fmon.cnf"), platform::fileExists("QX-fmon.exe"));
    EXPECT_EQ(platform::fileExists("QX-tsend.cnf"), platform::fileExists("QX-tsend.exe"));
  }
}

TEST_F(SetupWizardTest, InstallationStepsWithTheirLinesAndPauses) {
  ship({"QX-sysmsg.exe", "QX-tsend.exe", "wmsgpost.exe"});
  testsupport::writeFile("QX-sysmsg.cnf-inst", kTemplate);
  testsupport::writeFile("QX-tsend.cnf-inst", "DestinationAddress 127.0.0.1\nEncryptKey k\n");
  open();
  toReadyPage("loghost");
  // Timeline and text history both start over here, since the comparisons below are exact and
  // would otherwise include the welcome, destination and ready pages.
  sys.timeline.clear();
  view.history.clear();
  click(IDC_SETUP_NEXT);

  const std::vector<std::string> lines = {
      "Configuring Windows Service Manager...\n", "Installing Vormetta Agent Service...\n",
      "Adding Uninstall Program...\n",            "Configuring User Start Menu Items...\n",
      "Updating Configuration File...\n",         "Starting Vormetta Agent Service...\n",
      "Finishing Installation Process...\n"};
  std::vector<std::string> expectedTexts = {""};  // the page reset first
  std::string progress;
  // The page shows a growing text, not single lines: += returns the text so far, so the second
  // entry holds both the "Configuring" and the "Installing" line.
  for (const std::string& l : lines) expectedTexts.push_back(progress += l);
  expectedTexts.push_back(setup::agentCompletionText());
  EXPECT_EQ(view.history[IDC_SETUP_PAGE_TEXT], expectedTexts);

  // The "pause 500" after a command is the one poll runHiddenCommand needs when the command has
  // already ended. The two configuring commands at the end share a single "pause 200", where the
  // stop and the installs have one each.
  const setuptest::Timeline expected = {
      "pause 100", "run .\\QX-sysmsg.exe -stop", "pause 500", "pause 200",
      "pause 1000", "run .\\QX-sysmsg.exe -install", "pause 500", "pause 200",
      "run .\\QX-tsend.exe -install", "pause 500", "pause 200",
      "pause 1000",  // uninstall entry
      "pause 1000",  // Start-menu items
      "pause 1000",  // configuration files
      "pause 1000", "run .\\QX-sysmsg.exe -mode auto", "pause 500", "run .\\QX-sysmsg.exe -start", "pause 500",
      "pause 200",
      "pause 1000",
  };
  EXPECT_EQ(sys.timeline, expected);

  // What the steps wrote: the resolved address in both configurations,
  // the uninstall entry and the links whose targets exist.
  EXPECT_EQ(readFile("QX-sysmsg.cnf"), "# shipped\nDestinationAddress  10.9.8.7\nDestinationPort 514\n");
  // The typed name is stored as its address, with two spaces after the keyword; other lines, such
  // as EncryptKey, stay as they were in the template.
  EXPECT_EQ(readFile("QX-tsend.cnf"), "DestinationAddress  10.9.8.7\nEncryptKey k\n");
  const std::string here = platform::currentDirectory();
  const std::string key =
      "software\\microsoft\\windows\\currentversion\\uninstall\\vormetta syslog message service";
  // The fake registry is read here by a key path in lower case, while the value names keep their
  // capitals.
  EXPECT_EQ(sys.registry.keys[key]["InstallLocation"], here);
  EXPECT_EQ(sys.registry.keys[key]["UninstallString"], here + platform::pathSeparator() + "QX-uninst.exe");
  EXPECT_EQ(state.uninstallerPath, here + platform::pathSeparator() + "QX-uninst.exe");
  const std::string folder = dir.file("menu") + platform::pathSeparator() + "Vormetta Syslog Agent" +
                             platform::pathSeparator();
  for (const char* l : {"Agent Configuration.lnk", "Send Syslog Message.lnk", "Uninstall Program Files.lnk"}) {
    EXPECT_TRUE(platform::fileExists(folder + l)) << l;
  }
  EXPECT_FALSE(platform::fileExists(folder + "Start And Stop Services.lnk"));

  click(IDC_SETUP_FINISH);
  EXPECT_TRUE(view.ended);
}

TEST_F(SetupWizardTest, FailedInstallationStepsBackTwiceToTheDestinationPage) {
  ship({"QX-sysmsg.exe"});  // neither QX-sysmsg.cnf nor its template
  open();
  toReadyPage("10.1.2.3");
  click(IDC_SETUP_NEXT);
  ASSERT_EQ(view.boxes.size(), 2u);
  EXPECT_EQ(view.boxes[0].rfind("Cannot open QX-sysmsg.cnf file.\nClick \"OK\"", 0), 0u) << view.boxes[0];
  EXPECT_EQ(view.boxes[1].rfind("ERROR: Invalid Syslog Hostname Entered.\n", 0), 0u) << view.boxes[1];
  EXPECT_EQ(state.page, 2);
  EXPECT_EQ(pageText(), setup::agentDestinationText());
  EXPECT_EQ(c(IDC_SETUP_ENTRY).text, "");
  EXPECT_TRUE(c(IDC_SETUP_EXIT).enabled);
  EXPECT_FALSE(c(IDC_SETUP_FINISH).enabled);
  // The setup state and what was written stay.
  EXPECT_EQ(state.destination, "10.1.2.3");

  // The user fixes the problem and goes on from the destination page.
  testsupport::writeFile("QX-sysmsg.cnf-inst", kTemplate);
  view.boxes.clear();
  view.type(IDC_SETUP_ENTRY, "10.4.4.4");
  // The first Next verifies the new address and opens the ready page, the second installs. No tick
  // is needed, because the wizard stopped on page 2 and not on the welcome page.
  click(IDC_SETUP_NEXT);
  click(IDC_SETUP_NEXT);
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_EQ(pageText(), setup::agentCompletionText());
  EXPECT_EQ(readFile("QX-sysmsg.cnf"), "# shipped\nDestinationAddress  10.4.4.4\nDestinationPort 514\n");
}

TEST_F(SetupWizardTest, LicenseExitAndEscape) {
  ship({"QX-sysmsg.exe"});
  open();
  click(IDC_SETUP_LICENSE);
  // Recorded with "start" where the installation's commands have "run", so the two ways of
  // launching can be told apart.
  EXPECT_EQ(sys.commandsRun(), std::vector<std::string>{"start notepad ./LICENSE.txt"});
  EXPECT_EQ(state.page, 1);
  EXPECT_FALSE(view.ended);
  wizard.onOk();  // Enter does nothing
  EXPECT_FALSE(view.ended);
  click(IDC_SETUP_EXIT);
  EXPECT_TRUE(view.ended);

  // After the installation Exit is disabled, and Escape does not close either.
  testsupport::writeFile("QX-sysmsg.cnf-inst", kTemplate);
  setuptest::FakeView fresh;
  // The old view is already marked as ended, which would spoil the checks below; the new one
  // begins open.
  view = fresh;
  open();
  toReadyPage("10.1.2.3");
  click(IDC_SETUP_NEXT);
  wizard.onCancel();
  EXPECT_FALSE(view.ended);
  // The licence can still be opened once the installation is done; click() would report a disabled
  // button.
  click(IDC_SETUP_LICENSE);
  click(IDC_SETUP_FINISH);
  EXPECT_TRUE(view.ended);
}

}  // namespace
