// The setup wizard's server edition run through its pages with a recording
// view and fake system services, in a server "system" folder of its own
// with small Apache templates holding the placeholders.
#include "setup/server_setup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files.h"
#include "setup/server_choices.h"
#include "setup/server_files.h"
#include "setup/setup_ids.h"
#include "setup_fakes.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// Drives the server setup wizard from its welcome page to the completion page and compares what a
// user would see with what reaches the disk, the registry and the command line. Each test arranges
// files and state, opens the wizard and then clicks through a fake view that keeps every page text
// and message box. The fake system puts commands and pauses on one timeline, so their order can be
// checked as well. The wizard and the tests share one state object, where the page number and the
// choices can be read after each click. Relative paths start in the server's "system" folder.
const char kHttpd[] = "Listen @@PORT@@\nServerName @@SERVERNAME@@\nServerRoot \"@@ROOTDIR@@/apache\"\n";

// Fixture with an installation tree just large enough for a complete run. Optional programs are
// left out and shipped by the tests that need them, because their presence decides which commands
// and shortcuts are made.
class ServerSetupTest : public setuptest::InFolderTest {
 protected:
  void SetUp() override {
    // Has to come first: the relative paths below and dir.file() must mean the same folder.
    InFolderTest::SetUp();
    // The files called x serve only to make their folders exist.
    touch({"menu/x", "desk/x", "Vormetta/system/QX-install.exe", "Vormetta/system/QX-uninst.exe",
           "Vormetta/system/QX-svc.exe", "Vormetta/apache/conf/x", "Vormetta/apache/install/x", "Vormetta/s-cgi/x", "Vormetta/private/x",
           "Vormetta/config/$install/x"});
    const std::string install = "Vormetta/apache/install/";
    writeFile(install + "httpd.conf", kHttpd);
    for (const char* name : {"access.conf", "mime.types", "srm.conf", "htaccess.txt", "htaccess-priv.txt"}) {
      writeFile(install + name, std::string("# ") + name + " @@ROOTDIR@@\n");
    }
    writeFile(install + "passwords.dat", "admin:hash\n");
    // The first word is the login name and the second its password; the completion page quotes
    // both.
    writeFile(install + "pass.cnf", "webadmin first-login-pw\n");
    sys.shell.env["USERPROFILE"] = "C:\\Users\\admin";
    sys.shell.folders[platform::SpecialFolder::StartMenu] = dir.file("menu");
    sys.shell.folders[platform::SpecialFolder::Desktop] = dir.file("desk");
    // Comes after the files above, whose paths start one level higher. From here on "../config"
    // and "../apache" are the sibling folders and a bare name lies in "system".
    ASSERT_TRUE(platform::setCurrentDirectory("Vormetta/system"));
    state.edition = setup::Edition::Server;
    state.hostName = "loghost";
    // Taken after the change of directory, so ".." is the folder above "system".
    state.installationRoot = platform::fullPath("..");
  }
  // The empty file is enough to bring in the encoding and language pages. It has to be there
  // before open(), which already records a default encoding.
  void international() { writeFile("../config/charset.cnf", ""); }
  void ship(const std::vector<std::string>& files) { touch(files); }
  // Runs the start-up work and then shows the first page. Whatever those two steps depend on, such
  // as the code page or the Vista flag, must be set before this call.
  void open() {
    setup::runServerPreparations(state, sys.clock);
    wizard.onInit(view);
  }
  const setuptest::Control& c(int id) { return view.controls[id]; }
  std::string pageText() { return c(IDC_SETUP_PAGE_TEXT).text; }
  // A fatal assertion leaves only the function it stands in, so after an unusable control the
  // calling test still goes on and may report further failures.
  void click(int id) { ASSERT_TRUE(view.click(wizard, id)) << "control " << id << " is not usable"; }
  bool usable(int id) { return c(id).enabled && c(id).shown; }
  // Looks through every text the page has shown, since a passing notice is soon replaced by the
  // next page. The whole text must match, not a part of it.
  bool showed(const std::string& text) {
    const std::vector<std::string>& h = view.history[IDC_SETUP_PAGE_TEXT];
    return std::find(h.begin(), h.end(), text) != h.end();
  }
  void pick(int list, const std::string& item) { ASSERT_TRUE(view.selectListItem(list, item)) << item; }
  // From the welcome page to the page after the port entry.
  void throughPages(const std::string& port) {
    view.tick(wizard, IDC_SETUP_AGREE);
    click(IDC_SETUP_NEXT);
    // The international server has two more pages before the port entry; both are passed with the
    // entry that is already selected. The Vista note is not counted here, so tests with that flag
    // click through by themselves.
    if (setup::internationalServer()) {
      click(IDC_SETUP_NEXT);
      click(IDC_SETUP_NEXT);
    }
    view.type(IDC_SETUP_ENTRY, port);
    click(IDC_SETUP_NEXT);
  }

  setuptest::FakeSystem sys;
  setuptest::FakeView view;
  setup::SetupState state;
  setup::ServerSetupPages pages;
  // Members are initialised in the order they are declared, so the wizard has to stay below the
  // state, the pages and the system it is built from.
  setup::SetupWizard wizard{state, pages, sys.services};
};

TEST_F(ServerSetupTest, InternationalPages) {
  international();
  state.oemCodePage = 950;     // CN-Big5 by default
  state.systemLocale = 1031;   // German
  open();
  // The default encoding is on disk before the user has chosen anything.
  EXPECT_EQ(readFile("../config/mcharset.cnf"), "CN-Big5\n");
  EXPECT_EQ(pageText(), setup::serverWelcomeText(true));
  EXPECT_NE(pageText().find("Vormetta Server, (International Version)\n"), std::string::npos);
  EXPECT_TRUE(usable(IDC_SETUP_AGREE));
  // Next stays locked until the agreement is ticked.
  EXPECT_FALSE(c(IDC_SETUP_NEXT).enabled);
  click(IDC_SETUP_LICENSE);
  EXPECT_EQ(sys.commandsRun(), std::vector<std::string>{"start notepad ../LICENSE.txt"});

  // Page 2: the encoding list with the code page's entry.
  view.tick(wizard, IDC_SETUP_AGREE);
  click(IDC_SETUP_NEXT);
  EXPECT_EQ(state.page, 2);
  EXPECT_EQ(pageText(), setup::serverEncodingText());
  EXPECT_EQ(c(IDC_SETUP_LABEL).text, "Select Default Language Encoding:");
  EXPECT_TRUE(usable(IDC_SETUP_ENCODING));
  EXPECT_FALSE(c(IDC_SETUP_LANGUAGE).shown);
  EXPECT_FALSE(c(IDC_SETUP_ENTRY).shown);
  EXPECT_EQ(c(IDC_SETUP_ENCODING).selected, "CN-Big5");
  // Differs from the preselected entry, so the file read after the next click proves that the
  // choice was recorded and not the default.
  pick(IDC_SETUP_ENCODING, "JP-Shift-JIS");

  // Page 3: the encoding recorded, the language list by the locale.
  sys.timeline.clear();
  click(IDC_SETUP_NEXT);
  // By now the page shows the language text, so the notice can only be found in the history.
  EXPECT_TRUE(showed("Using JP-Shift-JIS Message Encoding...\n"));
  EXPECT_EQ(readFile("../config/mcharset.cnf"), "JP-Shift-JIS\n");
  EXPECT_EQ(sys.timeline, setuptest::Timeline{"pause 1000"});
  EXPECT_EQ(pageText(), setup::serverLanguageText());
  EXPECT_EQ(c(IDC_SETUP_LABEL).text, "Select Menu And Button Language:");
  EXPECT_TRUE(usable(IDC_SETUP_LANGUAGE));
  EXPECT_FALSE(c(IDC_SETUP_ENCODING).shown);
  EXPECT_EQ(c(IDC_SETUP_LANGUAGE).selected, "German");
  pick(IDC_SETUP_LANGUAGE, "Portuguese");

  // Page 4: the language recorded, the port proposal.
  sys.ports.listening = {80};
  // With 80 in use the proposal moves on to the second candidate, 88.
  click(IDC_SETUP_NEXT);
  EXPECT_TRUE(showed("Using Portuguese Menu And Tab Button Language...\n"));
  EXPECT_TRUE(showed("Checking For Available HTTP Service Ports..."));
  EXPECT_EQ(state.languageCode, "br");
  EXPECT_EQ(pageText(), setup::serverApacheText());
  EXPECT_EQ(c(IDC_SETUP_LABEL).text, "Enter HTTP Service Port:");
  EXPECT_TRUE(usable(IDC_SETUP_ENTRY));
  EXPECT_EQ(c(IDC_SETUP_ENTRY).text, "88");

  // Page 5: the port verified.
  view.type(IDC_SETUP_ENTRY, "8888");
  click(IDC_SETUP_NEXT);
  EXPECT_TRUE(showed("Verifying Selected HTTP Service Port..."));
  EXPECT_EQ(state.page, 5);
  // The entry's text is stored as a number once the port has passed.
  EXPECT_EQ(state.httpPort, 8888);
  EXPECT_EQ(pageText(), setup::serverReadyText());
  EXPECT_TRUE(c(IDC_SETUP_NEXT).enabled);
  EXPECT_TRUE(c(IDC_SETUP_PREV).enabled);

  // Page 6: the installation.
  click(IDC_SETUP_NEXT);
  // The text after << is evaluated only when the check fails, so boxes[0] is not touched while the
  // list is empty.
  EXPECT_TRUE(view.boxes.empty()) << view.boxes[0];
  EXPECT_EQ(pageText(), setup::serverCompletionText("http://loghost:8888/\n\n"));
  // After a completed installation the way out is Finish, no longer Exit.
  EXPECT_FALSE(c(IDC_SETUP_EXIT).enabled);
  EXPECT_TRUE(c(IDC_SETUP_FINISH).enabled);
  // All three placeholders are filled: the port typed on page 4, the host name from the state and
  // the installation root.
  EXPECT_EQ(readFile("../apache/conf/httpd.conf"),
            "Listen 8888\nServerName loghost\nServerRoot \"" + state.installationRoot + "/apache\"\n");

  // Only Finish ends the wizard now.
  wizard.onCancel();
  EXPECT_FALSE(view.ended);
  click(IDC_SETUP_FINISH);
  EXPECT_TRUE(view.ended);
}

// Without charset.cnf there are four pages in place of six: welcome, port, ready and installation.
// The port entry is therefore page 2 here and page 4 in the international server.
TEST_F(ServerSetupTest, DomesticPagesGoFromTheWelcomeToThePort) {
  open();
  EXPECT_NE(pageText().find("Vormetta Server (USA Domestic Version.)\n"), std::string::npos);
  view.tick(wizard, IDC_SETUP_AGREE);
  click(IDC_SETUP_NEXT);
  EXPECT_EQ(state.page, 2);
  EXPECT_EQ(pageText(), setup::serverApacheText());
  EXPECT_EQ(c(IDC_SETUP_ENTRY).text, "80");
  EXPECT_FALSE(c(IDC_SETUP_ENCODING).shown);
  view.type(IDC_SETUP_ENTRY, "8080");
  click(IDC_SETUP_NEXT);
  EXPECT_EQ(pageText(), setup::serverReadyText());
  click(IDC_SETUP_NEXT);
  EXPECT_EQ(state.page, 4);
  EXPECT_EQ(pageText(), setup::serverCompletionText("http://loghost:8080/\n\n"));
  // The encoding file belongs to the international server alone.
  EXPECT_FALSE(platform::fileExists("../config/mcharset.cnf"));
  EXPECT_FALSE(c(IDC_SETUP_PREV).enabled);
  EXPECT_FALSE(c(IDC_SETUP_NEXT).enabled);
}

// The syslog port is checked when the user leaves the welcome page, and a failure must leave the
// wizard there, ready for another try.
TEST_F(ServerSetupTest, SyslogPortInUseShowsItsMessageAndStepsBack) {
  writeFile("syslog.cnf", "udp_port_number 514\n");
  sys.ports.udpTaken.insert(514);
  open();
  view.tick(wizard, IDC_SETUP_AGREE);
  click(IDC_SETUP_NEXT);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_NE(view.boxes[0].find("CANNOT CONTINUE WITH INSTALLATION.\n\nCannot listen at Syslog UDP Port 514\n"),
            std::string::npos)
      << view.boxes[0];
  // The page number is back at 1, not left at the page that could not be entered.
  EXPECT_EQ(state.page, 1);
  EXPECT_EQ(pageText(), setup::serverWelcomeText(false));
  // Once the port is free the next Next > goes on.
  sys.ports.udpTaken.clear();
  view.tick(wizard, IDC_SETUP_AGREE);
  click(IDC_SETUP_NEXT);
  // Still the one box from the first try: the second check raised none.
  EXPECT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(pageText(), setup::serverApacheText());
}

TEST_F(ServerSetupTest, SyslogSettingsWithPortZero) {
  writeFile("syslog.cnf", "udp_port_number 0\n");
  open();
  view.tick(wizard, IDC_SETUP_AGREE);
  click(IDC_SETUP_NEXT);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_NE(view.boxes[0].find("Invalid \"system/syslog.cnf\" file.\n"), std::string::npos) << view.boxes[0];
  // A bind to port 0 would succeed on a port of the system's choosing, so the value has to be
  // refused before the bind.
  EXPECT_TRUE(sys.ports.udpBinds.empty());
  EXPECT_EQ(state.page, 1);
}

// The proposal is only a suggestion: the same 80 that was filled in as the last resort is checked
// again on Next and turned down.
TEST_F(ServerSetupTest, EveryPortTakenProposes80ThenRefusesIt) {
  sys.ports.everyPortTaken = true;
  open();
  view.tick(wizard, IDC_SETUP_AGREE);
  click(IDC_SETUP_NEXT);
  EXPECT_EQ(c(IDC_SETUP_ENTRY).text, "80");
  click(IDC_SETUP_NEXT);
  ASSERT_EQ(view.boxes.size(), 1u);
  // rfind from position 0 can match only at the very start, which makes this a test for a prefix;
  // the remaining words of the box are left open.
  EXPECT_EQ(view.boxes[0].rfind("ERROR: Invalid Port Number. Cannot use this port.\n"
                                "Select a different port number before continuing.\n"
                                "No further action can be taken at this time.\n\nClick \"OK\"",
                                0),
            0u)
      << view.boxes[0];
  EXPECT_EQ(state.page, 2);
  EXPECT_EQ(pageText(), setup::serverApacheText());
}

// The note takes the place of the page text without counting as a page. The first Next shows it
// and leaves the number at 1, the second goes on to page 2.
TEST_F(ServerSetupTest, VistaNoteOnceThenTheFirstChoice) {
  international();
  state.vista = true;
  open();
  view.tick(wizard, IDC_SETUP_AGREE);
  click(IDC_SETUP_NEXT);
  EXPECT_EQ(pageText(), setup::vistaNoteText());
  EXPECT_EQ(state.page, 1);
  EXPECT_TRUE(c(IDC_SETUP_NEXT).enabled);
  // No choice control may appear with the note, although the next page brings one.
  EXPECT_FALSE(c(IDC_SETUP_ENCODING).shown);
  click(IDC_SETUP_NEXT);
  EXPECT_EQ(state.page, 2);
  EXPECT_EQ(pageText(), setup::serverEncodingText());
  // Back on the welcome page the note is due again.
  click(IDC_SETUP_PREV);
  view.tick(wizard, IDC_SETUP_AGREE);
  click(IDC_SETUP_NEXT);
  EXPECT_EQ(pageText(), setup::vistaNoteText());
}

// The commands of the installation for what is shipped and the system.
TEST_F(ServerSetupTest, InstallationCommandsInOrder) {
  // The service is set to start by itself before it is started; these two commands end the list in
  // every row below.
  const std::vector<std::string> svcStart = {"run .\\QX-svc.exe -mode auto", "run .\\QX-svc.exe -start"};
  // Each row ships some optional programs and lists the exact commands that must follow. The
  // framework service program comes from SetUp, so its stop and install open every list. In the
  // second row an existing Apache service is taken out before the new one is put in.
  const struct {
    std::vector<std::string> programs;
    bool vista;
    std::vector<std::string> commands;
  } cases[] = {
      {{}, false, {"run .\\QX-svc.exe -stop", "run .\\QX-svc.exe -install", svcStart[0], svcStart[1]}},
      {{"QX-systrap.exe", "QX-sysmsg.exe", "QX-tsend.exe", "../apache/QX-apache.exe"},
       false,
       {"run .\\QX-svc.exe -stop", "run .\\QX-svc.exe -install", "run .\\QX-systrap.exe -install",
        "run .\\QX-sysmsg.exe -install", "run .\\QX-tsend.exe -install",
        "run ..\\apache\\QX-apache.exe -k uninstall -n \"Vormetta Apache\"",
        "run ..\\apache\\QX-apache.exe -k install   -n \"Vormetta Apache\"", svcStart[0], svcStart[1]}},
      // On a Vista-class system the Apache service is neither reinstalled nor started.
      {{"QX-sysmsg.exe", "QX-fmon.exe", "../apache/QX-apache.exe"},
       true,
       {"run .\\QX-svc.exe -stop", "run .\\QX-svc.exe -install", "run .\\QX-sysmsg.exe -install",
        "run .\\QX-fmon.exe -install", svcStart[0], svcStart[1]}},
  };
  for (const auto& cs : cases) {
    // Clears what the previous row shipped. QX-svc.exe is not in this list, as each row counts on
    // it.
    for (const char* f : {"QX-systrap.exe", "QX-sysmsg.exe", "QX-tsend.exe", "QX-fmon.exe", "../apache/QX-apache.exe"}) {
      platform::removeFile(f);
    }
    ship(cs.programs);
    // Written again for each row, whatever the installation before did with it; the Vista row
    // expects its content in sched.cnf.
    writeFile("../config/$install/sched.vista", "start ../apache/QX-apache.exe\n");
    state.vista = cs.vista;
    setuptest::FakeView fresh;
    // The view object stays the same, but its boxes, texts and controls start afresh. The state
    // and the wizard are carried over from row to row, and open() takes them back to the welcome
    // page.
    view = fresh;
    sys.timeline.clear();
    open();
    view.tick(wizard, IDC_SETUP_AGREE);
    click(IDC_SETUP_NEXT);
    if (cs.vista) click(IDC_SETUP_NEXT);  // past the note
    // Accepts the proposed port as it stands.
    click(IDC_SETUP_NEXT);
    // Drops what the pages before have left, so that only the commands of the installation itself
    // are compared.
    sys.timeline.clear();
    click(IDC_SETUP_NEXT);
    ASSERT_TRUE(view.boxes.empty()) << view.boxes[0];
    EXPECT_EQ(sys.commandsRun(), cs.commands) << cs.programs.size();
    if (cs.vista) {
      EXPECT_EQ(readFile("../config/sched.cnf"), "start ../apache/QX-apache.exe\n");
    }
  }
}

// Without the Apache service program the start step starts the web
// server itself.
TEST_F(ServerSetupTest, ApacheStartedWithoutTheFrameworkService) {
  ship({"../apache/QX-apache.exe"});
  open();
  // Removed only after the wizard has opened, so start-up still finds it and just the installation
  // runs without it.
  platform::removeFile("QX-svc.exe");
  throughPages("8888");
  sys.timeline.clear();
  click(IDC_SETUP_NEXT);
  // The stop, install and start of the framework service all drop out. In their place comes "-k
  // start" for Apache, which is absent from the lists where the framework service exists.
  EXPECT_EQ(sys.commandsRun(),
            (std::vector<std::string>{"run ..\\apache\\QX-apache.exe -k uninstall -n \"Vormetta Apache\"",
                                      "run ..\\apache\\QX-apache.exe -k install   -n \"Vormetta Apache\"",
                                      "run ..\\apache\\QX-apache.exe -k start -n \"Vormetta Apache\""}));
}

TEST_F(ServerSetupTest, InstallationLinesPausesAndUserProgram) {
  ship({"QX-systrap.exe", "QX-sysmsg.exe", "QX-INSTALL.bat"});
  // Covers both cases of a shipped configuration: this one replaces a file that is already there,
  // while the one for QX-tsend.exe arrives where none exists.
  writeFile("QX-sysmsg.cnf-inst", "shipped agent\n");
  writeFile("QX-sysmsg.cnf", "old agent\n");
  writeFile("QX-tsend.cnf-inst", "shipped tunnel\n");
  writeFile("QX-sysmsg.vista", "");
  state.vista = true;
  open();
  view.tick(wizard, IDC_SETUP_AGREE);
  // The first Next brings the Vista note and the second the port page.
  click(IDC_SETUP_NEXT);
  click(IDC_SETUP_NEXT);
  view.type(IDC_SETUP_ENTRY, "8888");
  click(IDC_SETUP_NEXT);
  writeFile("../config/$install/sched.vista", "start ../apache/QX-apache.exe\n");
  sys.timeline.clear();
  // Both records are emptied just before the installation, because the whole history and the whole
  // timeline are compared below.
  view.history.clear();
  click(IDC_SETUP_NEXT);
  ASSERT_TRUE(view.boxes.empty()) << view.boxes[0];

  std::string progress;
  // The first update is an empty text: the page is cleared before the first progress line.
  std::vector<std::string> expected = {""};
  for (const char* line : {"Updating Configuration Files...\n", "Configuring Windows Service Manager...\n",
                           "Installing Windows OS Specific Files...\n", "Configuring Apache HTTP Server...\n",
                           "Installing Vormetta Framework Service...\n", "Installing Vormetta SNMP Trap Service...\n",
                           "Installing Windows Agent Configuration...\n", "Installing Vormetta WTS Service...\n",
                           "Adding Uninstall Program...\n", "Configuring Desktop Shortcut...\n",
                           "Starting Vormetta Framework Service...\n"}) {
    // Each update shows all lines so far, so the line is appended first and the grown text is then
    // stored. The second entry after the empty one holds "Updating Configuration Files..." and
    // "Configuring Windows Service Manager..." together.
    expected.push_back(progress += line);
  }
  // The user program starts the progress text again.
  progress.clear();
  for (const char* line : {"Running QX-INSTALL.bat User Program...\n", "QX-INSTALL.bat Program Complete...\n",
                           "Finishing Installation Process...\n"}) {
    expected.push_back(progress += line);
  }
  expected.push_back(setup::serverCompletionText("http://loghost:8888/\n\n"));
  // Compares the complete list, so an extra, missing or reordered update fails as well.
  EXPECT_EQ(view.history[IDC_SETUP_PAGE_TEXT], expected);

  // Each step begins with its own pause, and an install or stop command is followed by 500 and
  // then 200. The service start differs: its two commands share one step, each followed by 500
  // alone.
  const setuptest::Timeline timeline = {
      "pause 1000",                                                      // configuration files
      "pause 100", "run .\\QX-svc.exe -stop", "pause 500", "pause 200",  // service manager
      "pause 1000",                                                      // Vista files
      "pause 1000",                                                      // Apache configuration
      "pause 1000", "run .\\QX-svc.exe -install", "pause 500", "pause 200",
      "pause 1000", "run .\\QX-systrap.exe -install", "pause 500", "pause 200",
      "pause 1000",  // agent configuration
      "pause 1000", "run .\\QX-sysmsg.exe -install", "pause 500", "pause 200",
      "pause 1000",  // uninstall entry
      "pause 1000",  // shortcuts
      "pause 1000", "run .\\QX-svc.exe -mode auto", "pause 500", "run .\\QX-svc.exe -start", "pause 500",
      "pause 1000", "run .\\QX-INSTALL.bat", "pause 500", "pause 1000",
      "pause 1000",
  };
  EXPECT_EQ(sys.timeline, timeline);
  EXPECT_EQ(readFile("QX-sysmsg.cnf"), "shipped agent\n");
  EXPECT_EQ(readFile("QX-tsend.cnf"), "shipped tunnel\n");
  // The shipped copies and the Vista marker do not stay behind once the installation has used
  // them.
  for (const char* gone : {"QX-sysmsg.cnf-inst", "QX-tsend.cnf-inst", "QX-sysmsg.vista"}) {
    EXPECT_FALSE(platform::fileExists(gone)) << gone;
  }
}

TEST_F(ServerSetupTest, EntryShortcutsAndCompletionLogin) {
  // These files decide about parts of the result: the icon lines in the desktop shortcut need
  // favicon.ico, and menu items appear for what is present.
  ship({"wmsgpost.exe", "../README.txt", "../s-html/images/favicon.ico"});
  // A leftover from an earlier installation, which must be gone when the menu folder has been
  // filled again.
  touch({dir.file("menu") + "/Vormetta Framework/Old Item.lnk"});
  open();
  throughPages("8888");
  click(IDC_SETUP_NEXT);
  ASSERT_TRUE(view.boxes.empty()) << view.boxes[0];

  const std::string here = platform::currentDirectory();
  const std::string key = "software\\microsoft\\windows\\currentversion\\uninstall\\vormetta framework";
  EXPECT_EQ(sys.registry.keys[key]["DisplayName"], "Vormetta Framework");
  // The entry records the "system" folder and not the installation root; the uninstaller is
  // started from there.
  EXPECT_EQ(sys.registry.keys[key]["InstallLocation"], here);
  EXPECT_EQ(sys.registry.keys[key]["UninstallString"], here + platform::pathSeparator() + "QX-uninst.exe");

  // The shortcut holds its icon path with backslashes, while httpd.conf gets the root as it stands
  // in the state.
  std::string root = state.installationRoot;
  for (char& ch : root) {
    if (ch == '/') ch = '\\';
  }
  // Internet shortcuts are text files: line ends as the system writes them.
  auto text = [](const std::string& path) {
    std::string content = readFile(path);
    content.erase(std::remove(content.begin(), content.end(), '\r'), content.end());
    return content;
  };
  EXPECT_EQ(text(dir.file("desk/Vormetta.url")),
            "[InternetShortcut]\nURL=http://loghost:8888/\n\n\nIconIndex=0\nIconFile=\"" + root +
                "\\s-html\\images\\favicon.ico\"\n");
  const std::string folder = dir.file("menu") + "/Vormetta Framework/";
  // The menu's shortcut has the same address but no icon lines, even with the icon file present.
  EXPECT_EQ(text(folder + "Launch Web Browser.url"), "[InternetShortcut]\nURL=http://loghost:8888/\n\n\n");
  EXPECT_FALSE(platform::fileExists(folder + "Old Item.lnk"));
  EXPECT_TRUE(platform::fileExists(folder + "Send Syslog Message.lnk"));
  EXPECT_TRUE(platform::fileExists(folder + "Uninstall Program Files.lnk"));
  EXPECT_TRUE(platform::fileExists(folder + "About Vormetta Server.lnk"));
  EXPECT_FALSE(platform::fileExists(folder + "Start And Stop Services.lnk"));
  EXPECT_FALSE(platform::fileExists(folder + "Log File Import Utility.lnk"));

  // The default login is the shipped template's, and the page asks for
  // its password to be changed.
  const std::string completion = pageText();
  EXPECT_NE(completion.find("location:\n\n http://loghost:8888/\n\n"), std::string::npos) << completion;
  EXPECT_NE(completion.find("\"webadmin\" with the password \"first-login-pw\"; change this password"),
            std::string::npos)
      << completion;
  EXPECT_NE(completion.find("This value can be changed after logging into the system.\n\n\n"), std::string::npos);
  // Changing the file after the installation changes the text at once, so the login is read on
  // each call and not remembered. The address "u" is just a filler.
  writeFile("../apache/install/pass.cnf", "operator other-pw\n");
  EXPECT_NE(setup::serverCompletionText("u").find("\"operator\" with the password \"other-pw\""), std::string::npos);
}

// One template is missing, so the installation breaks off in the middle. The wizard must then
// return to a page from which the user can try again or leave.
TEST_F(ServerSetupTest, FailedWebConfigurationStepsBackToThePortPage) {
  platform::removeFile("../apache/install/srm.conf");
  open();
  throughPages("8888");
  click(IDC_SETUP_NEXT);
  // The first box names the file that could not be opened; the second is the general refusal that
  // goes with the step back to the port page.
  ASSERT_EQ(view.boxes.size(), 2u);
  EXPECT_EQ(view.boxes[0].rfind("Cannot open ../apache/install/srm.conf file.\nClick \"OK\"", 0), 0u) << view.boxes[0];
  EXPECT_EQ(view.boxes[1].rfind("ERROR: Invalid Port Number.", 0), 0u) << view.boxes[1];
  EXPECT_EQ(state.page, 2);
  EXPECT_EQ(pageText(), setup::serverApacheText());
  EXPECT_TRUE(c(IDC_SETUP_EXIT).enabled);
  // Finish stays locked, since nothing was completed, while Exit is usable again.
  EXPECT_FALSE(c(IDC_SETUP_FINISH).enabled);
  // No uninstall entry: the steps after the failed one did not run.
  EXPECT_TRUE(sys.registry.keys.empty());
}

}  // namespace
