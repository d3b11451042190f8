// The uninstall wizard's server edition: start-up from the entry "Vormetta
// Framework", the pages and the removal, with a recording view and fake
// system services.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "setup/setup_ids.h"
#include "setup/start_menu.h"
#include "setup/uninstall_entry.h"
#include "setup/uninstall_wizard.h"
#include "setup_fakes.h"

namespace {

using setup::Edition;

// Follows an uninstallation from start-up to its last page. Start-up finds the installation
// directory through the registry entry, makes it the current directory and looks for the framework
// service there; only then does the wizard show its pages and carry out the removal. The fixture
// writes that entry with setup's own function, so what setup records and what the uninstaller
// reads are tested together. Services are removed by commands noted on a fake timeline, while
// shortcuts are real files in a temporary folder.
const std::string kServerKey = "software\\microsoft\\windows\\currentversion\\uninstall\\vormetta framework";

class ServerUninstallTest : public setuptest::InFolderTest {
 protected:
  void SetUp() override {
    InFolderTest::SetUp();
    // The menu folder is laid out in both places where it is looked for, directly in the start
    // menu and under Programs. Other.url stands for a shortcut that is none of the product's and
    // has to survive.
    touch({"menu/Vormetta Framework/Launch Web Browser.url", "menu/Vormetta Framework/Uninstall Program Files.lnk",
           "menu/Programs/Vormetta Framework/Old.lnk", "desk/Vormetta.url", "desk/Other.url",
           "Vormetta/system/QX-uninst.exe"});
    // A full path, because start() changes the current directory and is called more than once.
    system = dir.file("Vormetta/system");
    sys.shell.env["USERPROFILE"] = "C:\\Users\\admin";
    sys.shell.folders[platform::SpecialFolder::StartMenu] = dir.file("menu");
    sys.shell.folders[platform::SpecialFolder::Desktop] = dir.file("desk");
    setup::writeUninstallEntry(sys.registry, Edition::Server, system + "/QX-uninst.exe", system);
  }
  bool start(std::string* message) {
    setup::UninstallStartupInput input;
    input.programPath = system + "/QX-uninst.exe";
    // Stands in for opening the service manager, so that this check passes on any machine.
    input.managerOpens = [] { return true; };
    Edition edition;
    std::string location;
    bool ok = setup::startUninstall(input, sys.registry, &edition, &location, message);
    // Holds for failed starts too: the edition is known even when the start-up is refused.
    EXPECT_EQ(edition, Edition::Server);
    return ok;
  }
  const setuptest::Control& c(int id) { return view.controls[id]; }
  void click(int id) { ASSERT_TRUE(view.click(wizard, id)) << "control " << id << " is not usable"; }

  std::string system;
  setuptest::FakeSystem sys;
  setuptest::FakeView view;
  setup::ServerUninstall edition;
  // Declared last because it is built from the edition and the services above it.
  setup::UninstallWizard wizard{edition, sys.services};
};

TEST_F(ServerUninstallTest, StartUpNeedsTheFrameworkService) {
  std::string message;
  // SetUp leaves QX-svc.exe out, so the first start fails on that file alone.
  EXPECT_FALSE(start(&message));
  EXPECT_NE(message.find("(Cannot find the \"../system/QX-svc.exe\" file.)\n"), std::string::npos) << message;
  touch({"QX-svc.exe"});  // in the installation directory it changed to
  EXPECT_TRUE(start(&message)) << message;
  EXPECT_EQ(platform::fullPath("."), platform::fullPath(system));
  // Without the entry (an earlier uninstall) it cannot go on.
  setup::deleteUninstallEntry(sys.registry, Edition::Server);
  // The service program is still in place, so this refusal comes from the missing entry.
  EXPECT_FALSE(start(&message));
  EXPECT_NE(message.find("The installation directory is not found in the registry.\n"), std::string::npos);
}

TEST_F(ServerUninstallTest, PagesAndRemoval) {
  // These paths start in the test's own folder; after start() below, relative paths begin in
  // "system".
  touch({"Vormetta/system/QX-svc.exe", "Vormetta/system/QX-sysmsg.exe", "Vormetta/system/QX-systrap.exe",
         "Vormetta/system/QX-wmi.exe", "Vormetta/apache/QX-apache.exe", "Vormetta/apache-tls/bin/QX-apache-tls.exe"});
  std::string message;
  ASSERT_TRUE(start(&message)) << message;
  wizard.onInit(view);
  EXPECT_EQ(c(IDC_UNINST_PAGE_TEXT).text.rfind("Vormetta Framework Uninstaller Program:\n\n", 0), 0u);
  EXPECT_NE(c(IDC_UNINST_PAGE_TEXT).text.find("This uninstall program WILL NOT remove any "), std::string::npos);
  click(IDC_UNINST_NEXT);
  // ".." is the installation root now, since start-up has moved into "system".
  EXPECT_EQ(c(IDC_UNINST_PAGE_TEXT).text, setup::uninstallConfirmationText(platform::fullPath("..")));
  EXPECT_FALSE(c(IDC_UNINST_NEXT).enabled);
  view.tick(wizard, IDC_UNINST_CONFIRM);
  sys.timeline.clear();
  view.history.clear();
  click(IDC_UNINST_NEXT);

  std::string progress;
  std::vector<std::string> lines = {""};
  for (const char* l : {"Stopping Vormetta Service...\n", "Removing Registry Keys...\n", "Removing Desktop Shortcut...\n",
                        "Removing Windows Service...\n", "Finishing Uninstall Process...\n"}) {
    // The text grows line by line, and every stage of it is one entry of the history.
    lines.push_back(progress += l);
  }
  lines.push_back(setup::uninstallCompletionText());
  EXPECT_EQ(view.history[IDC_UNINST_PAGE_TEXT], lines);

  // The record that one command leaves: the command itself and the two pauses after it.
  auto run = [](const std::string& command) {
    return std::vector<std::string>{"run " + command, "pause 500", "pause 200"};
  };
  setuptest::Timeline expected = {"pause 100"};
  auto add = [&](const std::vector<std::string>& more) { expected.insert(expected.end(), more.begin(), more.end()); };
  add(run(".\\QX-svc.exe -stop"));
  // The registry and shortcut steps run no command and leave just a pause each; the third pause
  // opens the removal of the services.
  add({"pause 1000", "pause 1000", "pause 1000"});
  // The framework service was stopped above and is the first to be removed; the programs shipped
  // for this test follow.
  for (const char* program : {"QX-svc", "QX-sysmsg", "QX-systrap", "QX-wmi"}) {
    add(run(std::string(".\\") + program + ".exe -remove"));
  }
  add(run("..\\apache\\QX-apache.exe -k uninstall -n \"Vormetta Apache\""));
  // The TLS server is stopped before it is uninstalled, whereas the plain one is only uninstalled.
  // Commands are compared character by character, so the two spaces after .exe count.
  add(run("..\\apache-tls\\bin\\QX-apache-tls.exe  -k stop -n \"Vormetta Apache TLS\""));
  add(run("..\\apache-tls\\bin\\QX-apache-tls.exe  -k uninstall -n \"Vormetta Apache TLS\""));
  add({"pause 1000"});
  EXPECT_EQ(sys.timeline, expected);

  EXPECT_FALSE(sys.registry.keys.count(kServerKey));
  EXPECT_FALSE(platform::fileExists(dir.file("desk/Vormetta.url")));
  EXPECT_TRUE(platform::fileExists(dir.file("desk/Other.url")));
  // The folder itself has to go, not just the links in it.
  EXPECT_FALSE(platform::fileExists(dir.file("menu/Vormetta Framework")));
  EXPECT_FALSE(platform::fileExists(dir.file("menu/Programs/Vormetta Framework")));
  EXPECT_FALSE(c(IDC_UNINST_CANCEL).enabled);
  EXPECT_TRUE(c(IDC_UNINST_FINISH).enabled);
  // No product file goes.
  for (const char* f : {"QX-svc.exe", "QX-uninst.exe", "../apache/QX-apache.exe"}) EXPECT_TRUE(platform::fileExists(f)) << f;
}

}  // namespace
