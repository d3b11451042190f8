// The real QX-install.exe and QX-uninst.exe of the server edition under
// Wine on an X display, driven through their pages by vm-ui in a prepared
// Vormetta/system folder: the server's programs are stand-ins that record
// their switches in one shared log, the Apache templates and the server's
// configuration are the small fixtures in fixtures/server. Afterwards the
// order of the calls, the configuration files, the filled Apache
// configuration, the uninstall entry and the shortcuts are checked, then
// the removal. Screenshots of every page go to the build folder's
// screenshots/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "setup/edition.h"
#include "setup/server_setup.h"
#include "setup/setup_ids.h"
#include "setup/uninstall_wizard.h"
#include "test_support.h"
#include "ui_test.h"

namespace {

using testsupport::readFile;
using testsupport::screenshotFile;

// Paths are built here with forward slashes. This form is for what Windows programs receive and
// for what fullPath resolves.
std::string windowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The way back from windowsPath, needed because the filled Apache files are expected to name the
// installation root with forward slashes.
std::string slashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// Changes A to Z only and leaves other bytes alone, independent of the locale. The expected URLs
// and ServerName carry the host name in this form.
std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The steps for vm-ui are strings, so control numbers travel as decimal text. The same text starts
// the lines it prints for a control, which the checks on out rely on.
std::string id(int control) { return std::to_string(control); }

// The Windows version Wine reports to one program, by the program's name.
void setWineVersion(const std::string& program, const std::string& version, const std::string& outputFile) {
  // An empty version deletes the program's key, and that result is ignored because the key may not
  // exist. Adding must succeed, but ASSERT_EQ leaves only this function, so the caller carries on
  // after a failure. The setting sits in the user's registry and outlives the process that made
  // it.
  platform::ProcessOptions options;
  options.stdoutPath = outputFile;
  const std::string key = "HKCU\\Software\\Wine\\AppDefaults\\" + program;
  const std::string reg = platform::expandEnvironment("%SystemRoot%\\system32\\reg.exe");
  if (version.empty()) {
    platform::runProcess({reg, "delete", key, "/f"}, options, 30000);
  } else {
    ASSERT_EQ(platform::runProcess({reg, "add", key, "/v", "Version", "/d", version, "/f"}, options, 30000), 0)
        << readFile(outputFile);
  }
}

// Each test gets its own installation tree in the temporary folder. The registry, the desktop and
// the environment lie outside that tree, so whatever a test changes there has to be undone in
// TearDown.
class ServerSetupUi : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs.
    if (const char* why = testsupport::missingDisplay()) FAIL() << why;
    platform::netStartup();
    root = dir.file("Vormetta");
    system = root + "/system";
    // Creates root with its subfolders; the program copies and text files below are then placed
    // into this tree.
    std::filesystem::copy(testsupport::sourceDir() + "/tests/setup/fixtures/server", root,
                          std::filesystem::copy_options::recursive);
    for (const char* program : {"QX-install", "QX-uninst"}) testsupport::copyProgram(program, system);
    // This program is optional. The check of its start menu shortcut depends on the same file
    // being present.
    if (platform::fileExists(testsupport::programFile("wmsgpost"))) testsupport::copyProgram("wmsgpost", system);
    for (const char* program : {"QX-svc", "QX-systrap", "QX-wmi", "QX-sysmsg", "QX-tsend"}) {
      testsupport::copyProgram("vm-service-standin", system, program);
    }
    testsupport::copyProgram("vm-service-standin", root + "/apache", "QX-apache");
    testsupport::copyProgram("vm-service-standin", root + "/apache-tls/bin", "QX-apache-tls");
    testsupport::writeFile(root + "/LICENSE.txt", "Vormetta licence\n");
    testsupport::writeFile(root + "/README.txt", "About the Vormetta Server\n");
    // A system before Vista: the Apache service is reinstalled and started.
    setWineVersion("QX-install.exe", "winxp", dir.file("reg.out"));
    log = dir.file("standins.log");
    platform::setEnv("VM_STANDIN_LOG", windowsPath(log));
  }
  void TearDown() override {
    // Deleting the temporary folder would not reach any of these. They are cleared here as well as
    // by the uninstaller, because a failed ASSERT can leave the test after the installation and
    // before the removal.
    platform::unsetEnv("VM_STANDIN_LOG");
    setWineVersion("QX-install.exe", "", dir.file("reg.out"));
    platform::deleteLocalMachineSubKey(setup::kUninstallParentKey, setup::uninstallSubKey(setup::Edition::Server));
    std::string desktop;
    if (platform::specialFolderPath(platform::SpecialFolder::Desktop, &desktop)) {
      platform::removeFile(desktop + "\\Vormetta.url");
    }
  }
  // Runs one vm-ui session: steps is a flat list in which each step's name is followed by its
  // arguments, carried out in order. The result holds the lines printed by the steps that report
  // something, and status receives the exit status, to be checked before the lines are used.
  std::vector<std::string> runUi(const std::vector<std::string>& steps, int* status) {
    return testsupport::runVmUi({"-t", "60000", "-d", "1280x1024"}, steps, dir.file("vm-ui.out"), 240000, status);
  }
  // The bracketed texts tell a missing key from a missing value, so a failed comparison shows
  // which it was. The check after the removal depends on "(no entry)".
  std::string uninstallValue(const std::string& name) {
    std::string value;
    platform::RegistryKey key = platform::openLocalMachineKey(setup::uninstallKeyPath(setup::Edition::Server));
    if (!key) return "(no entry)";
    if (!platform::queryStringValue(key, name, 1024, &value)) value = "(no value)";
    platform::closeKey(key);
    return value;
  }
  // The completion text as the setup makes it in its own folder.
  std::string completionText(const std::string& url) {
    // The current directory belongs to the whole process, so it is put back before returning. The
    // tests call this while building the list of steps, which means the text is made before the
    // setup has started.
    const std::string home = platform::currentDirectory();
    platform::setCurrentDirectory(system);
    std::string text = setup::serverCompletionText(url);
    platform::setCurrentDirectory(home);
    return text;
  }

  std::string root;
  std::string system;
  std::string log;
};

TEST_F(ServerSetupUi, InstallsTheServerEditionAndUninstallsIt) {
  // The server's syslog port: first taken by a receiver here, then free.
  platform::Socket receiver = platform::udpBind(0x7f000001u, 0);
  ASSERT_NE(receiver, platform::kInvalidSocket);
  // Binding to port 0 lets the system choose a free port on 127.0.0.1. The number is read back and
  // written to syslog.cnf, so the setup tests exactly the port that is held here.
  const int syslogPort = platform::localPort(receiver);
  testsupport::writeFile(system + "/syslog.cnf", "udp_port_number " + std::to_string(syslogPort) + "\n");
  const std::string welcome = setup::serverWelcomeText(true);
  int status = -1;
  // The second wait for the welcome text, after the box is confirmed, shows that a taken port
  // keeps the user on the first page.
  std::vector<std::string> out = runUi(
      {"start", system + "/QX-install.exe", "window", "Vormetta Installer",
       "waittext", id(IDC_SETUP_PAGE_TEXT), welcome, "shot", screenshotFile("server-1-welcome.png"),
       "check", id(IDC_SETUP_AGREE), "click", id(IDC_SETUP_NEXT),
       "box", "shot", screenshotFile("server-1b-syslog-port-taken.png"), "ok",
       "waittext", id(IDC_SETUP_PAGE_TEXT), welcome, "close"},
      &status);
  ASSERT_EQ(status, 0) << readFile(dir.file("vm-ui.out"));
  // One line comes from "box" and one from "close".
  ASSERT_EQ(out.size(), 2u) << readFile(dir.file("vm-ui.out"));
  EXPECT_NE(out[0].find("Cannot listen at Syslog UDP Port " + std::to_string(syslogPort)), std::string::npos) << out[0];
  // The later sessions use the same syslog.cnf and must get past the welcome page, so the port has
  // to be free from here on.
  platform::closeSocket(receiver);

  // A Vista-class system (Wine's own default) shows its note once before
  // the first choice.
  setWineVersion("QX-install.exe", "win7", dir.file("reg.out"));
  // The note adds a page, so a second click on Next is needed before the encoding page appears.
  out = runUi({"start", system + "/QX-install.exe", "window", "Vormetta Installer",
               "check", id(IDC_SETUP_AGREE), "click", id(IDC_SETUP_NEXT),
               "waittext", id(IDC_SETUP_PAGE_TEXT), setup::vistaNoteText(),
               "shot", screenshotFile("server-1c-vista-note.png"), "click", id(IDC_SETUP_NEXT),
               "waittext", id(IDC_SETUP_PAGE_TEXT), setup::serverEncodingText(), "close"},
              &status);
  ASSERT_EQ(status, 0) << readFile(dir.file("vm-ui.out"));
  // The full installation expects no note page, and its expected log contains the uninstall and
  // install calls for Apache.
  setWineVersion("QX-install.exe", "winxp", dir.file("reg.out"));

  // An HTTP port with a listener here is refused; a free one is taken.
  platform::Socket listener = platform::tcpListen(0x7f000001u, 0, 4);
  ASSERT_NE(listener, platform::kInvalidSocket);
  // The listener stays open until the session has ended; closed earlier, its port would no longer
  // be refused.
  const std::string busyPort = std::to_string(platform::localPort(listener));
  // Bound without listening, just to learn a free port number, and closed so that the setup can
  // use it. The listener is still open at this point, which keeps the two numbers different.
  platform::Socket probe = platform::tcpBindOnly(0x7f000001u, 0);
  const int httpPort = platform::localPort(probe);
  platform::closeSocket(probe);
  const std::string host = lowerCase(platform::hostName());
  const std::string url = "http://" + host + ":" + std::to_string(httpPort) + "/\n\n";

  // The port entry is read before anything is typed, so it shows the setup's own proposal. After
  // the refused port the same page is awaited again and the entry overwritten. On the last page
  // "nobox" comes before the Exit button is queried and Finish is clicked.
  out = runUi(
      {"start", system + "/QX-install.exe", "window", "Vormetta Installer",
       "check", id(IDC_SETUP_AGREE), "click", id(IDC_SETUP_NEXT),
       "waittext", id(IDC_SETUP_PAGE_TEXT), setup::serverEncodingText(),
       "read", id(IDC_SETUP_LABEL),
       "select", id(IDC_SETUP_ENCODING), "CN-Big5", "shot", screenshotFile("server-2-encoding.png"),
       "click", id(IDC_SETUP_NEXT),
       "waittext", id(IDC_SETUP_PAGE_TEXT), setup::serverLanguageText(),
       "select", id(IDC_SETUP_LANGUAGE), "German", "shot", screenshotFile("server-3-language.png"),
       "click", id(IDC_SETUP_NEXT),
       "waittext", id(IDC_SETUP_PAGE_TEXT), setup::serverApacheText(),
       "read", id(IDC_SETUP_ENTRY), "shot", screenshotFile("server-4-port.png"),
       "settext", id(IDC_SETUP_ENTRY), busyPort,
       "click", id(IDC_SETUP_NEXT), "box", "shot", screenshotFile("server-4b-port-refused.png"), "ok",
       "waittext", id(IDC_SETUP_PAGE_TEXT), setup::serverApacheText(),
       "settext", id(IDC_SETUP_ENTRY), std::to_string(httpPort),
       "click", id(IDC_SETUP_NEXT),
       "waittext", id(IDC_SETUP_PAGE_TEXT), setup::serverReadyText(), "shot", screenshotFile("server-5-ready.png"),
       "click", id(IDC_SETUP_NEXT),
       "waittext", id(IDC_SETUP_PAGE_TEXT), completionText(url), "nobox",
       "enabled", id(IDC_SETUP_EXIT),
       "shot", screenshotFile("server-6-complete.png"), "screen", screenshotFile("server-6-screen.png"),
       "click", id(IDC_SETUP_FINISH), "close"},
      &status);
  platform::closeSocket(listener);
  ASSERT_EQ(status, 0) << readFile(dir.file("vm-ui.out"));
  // Two "read" steps, one "box", one "enabled" and the final "close" print a line each; the other
  // steps print none.
  ASSERT_EQ(out.size(), 5u) << readFile(dir.file("vm-ui.out"));
  EXPECT_EQ(out[0], id(IDC_SETUP_LABEL) + ": Select Default Language Encoding:");
  // The proposal: the first free port of the list, on this machine.
  EXPECT_EQ(out[1].rfind(id(IDC_SETUP_ENTRY) + ": ", 0), 0u) << out[1];
  // Compared only as far as the single backslash that follows the sentence in the printed line;
  // the rest of the message is left open.
  EXPECT_EQ(out[2].rfind("box: ERROR: Invalid Port Number. Cannot use this port.\\", 0), 0u) << out[2];
  // Exit must be switched off once the installation is complete, leaving Finish to end the
  // program.
  EXPECT_EQ(out[3], id(IDC_SETUP_EXIT) + ": disabled");
  EXPECT_EQ(out[4], "exit: 0");

  // The server's programs in the order of the installation.
  EXPECT_EQ(readFile(log),
            "QX-svc -stop\nQX-svc -install\nQX-systrap -install\nQX-sysmsg -install\nQX-tsend -install\n"
            "QX-apache -k uninstall -n Vormetta Apache\nQX-apache -k install -n Vormetta Apache\n"
            "QX-svc -mode auto\nQX-svc -start\n");

  // The configuration: encoding, language files, colours, schedule,
  // shipped files, action identifiers and the password files.
  const std::string config = root + "/config/";
  // The encoding selected in the session. The next line's German word likewise follows from the
  // language chosen there.
  EXPECT_EQ(readFile(config + "mcharset.cnf"), "CN-Big5\n");
  EXPECT_EQ(readFile(config + "local.cnf"), "Menu_Home Startseite\n");
  // The whole file is compared, so the lines around the four Tab_ entries and their spacing count
  // too.
  EXPECT_EQ(readFile(config + "sparms.cnf"),
            "Refresh_Secs 30\nTab_On_Color         #1F4E79\nTab_On_Text          #FFFFFF\n"
            "Tab_Off_Color        #D9E2F3\nTab_Off_Text         #1F1F1F\nTitle Vormetta\n");
  EXPECT_EQ(readFile(config + "sched.cnf"), "start ../apache/QX-apache.exe -service\n");
  EXPECT_EQ(readFile(config + "devices.cnf"), "device loghost\n");
  EXPECT_EQ(readFile(config + "paths.cnf"), "root ..\n");
  const std::string actions = readFile(config + "actions.cnf");
  // The identifier varies with the time but is 15 characters long, so a sample with zeros gives
  // the right total length. This has to be an ASSERT: substr(12) below throws if the text is
  // shorter than that.
  ASSERT_EQ(actions.size(), std::string("AC0000000000000 mail admin warn host down now please check it today\n").size() +
                                std::string("Host down\nCheck the host\n").size())
      << actions;
  EXPECT_EQ(actions.substr(0, 2), "AC");
  // "AC", ten digits of the local time, the counter 000.
  EXPECT_EQ(actions.find_first_not_of("0123456789", 2), 15u) << actions;
  // Skips "AC" and the ten time digits, 2 + 10 = 12 characters, so the comparison starts at the
  // counter and does not depend on the clock.
  EXPECT_EQ(actions.substr(12), "000 mail admin warn host down now please check it today\nHost down\nCheck the host\n");
  // Both password files must arrive unchanged from the install folder.
  EXPECT_EQ(readFile(config + "pass.cnf"), readFile(root + "/apache/install/pass.cnf"));
  EXPECT_EQ(readFile(root + "/apache/passwords.dat"), readFile(root + "/apache/install/passwords.dat"));

  // The filled Apache configuration: port, root and host name.
  const std::string installationRoot = slashes(platform::fullPath(windowsPath(root)));
  // Comparing the complete file also covers the lines without a filled value. The two spaces
  // before "(dropped)" are part of the expected text.
  EXPECT_EQ(readFile(root + "/apache/conf/httpd.conf"),
            "# The web server of a Vormetta server (a small template for the setup's tests).\n"
            "ServerRoot \"" + installationRoot + "/apache\"\nListen " + std::to_string(httpPort) + "\nServerName " +
                host + "\nDocumentRoot \"" + installationRoot + "/s-html\"\nServerAdmin webadmin@localhost\n" +
                "# Kept as written: @ and  (dropped).\n");
  EXPECT_EQ(readFile(root + "/apache/conf/srm.conf"),
            "ScriptAlias /s-cgi/ \"" + installationRoot + "/s-cgi/\"\nPort " + std::to_string(httpPort) + "\n");
  // For the two htaccess files only the relevant piece is searched for, whatever surrounds it.
  EXPECT_NE(readFile(root + "/s-cgi/htaccess.txt").find(installationRoot + "/apache/passwords.dat"), std::string::npos);
  EXPECT_NE(readFile(root + "/private/htaccess.txt").find("require user webadmin"), std::string::npos);

  // The uninstall entry and the shortcuts.
  const std::string systemFolder = platform::fullPath(windowsPath(system));
  EXPECT_EQ(uninstallValue("DisplayName"), "Vormetta Framework");
  // Both sides go through fullPath, so a different spelling of the same folder does not matter.
  // The next check compares the stored strings as they are.
  EXPECT_EQ(platform::fullPath(uninstallValue("InstallLocation")), systemFolder);
  EXPECT_EQ(uninstallValue("UninstallString"), uninstallValue("InstallLocation") + "\\QX-uninst.exe");
  std::string desktop, menu;
  // The paths below are built from these two folders, so the test stops if either is unknown.
  ASSERT_TRUE(platform::specialFolderPath(platform::SpecialFolder::Desktop, &desktop));
  ASSERT_TRUE(platform::specialFolderPath(platform::SpecialFolder::StartMenu, &menu));
  // The desktop and the start menu get the same content: the URL line followed by two empty lines.
  const std::string shortcut = "[InternetShortcut]\r\nURL=http://" + host + ":" + std::to_string(httpPort) + "/\r\n\r\n\r\n";
  EXPECT_EQ(readFile(desktop + "\\Vormetta.url"), shortcut);
  const std::string folder = menu + "\\Vormetta Framework\\";
  EXPECT_EQ(readFile(folder + "Launch Web Browser.url"), shortcut);
  std::string target, description;
  // readShellLink fills both variables, but only the target is compared.
  ASSERT_TRUE(platform::readShellLink(folder + "Uninstall Program Files.lnk", &target, &description));
  EXPECT_EQ(platform::fullPath(target), systemFolder + "\\QX-uninst.exe");
  ASSERT_TRUE(platform::readShellLink(folder + "About Vormetta Server.lnk", &target, &description));
  EXPECT_EQ(platform::fullPath(target), platform::fullPath(windowsPath(root + "/README.txt")));
  // The same condition as in SetUp: without the program there is no shortcut to expect.
  if (platform::fileExists(system + "/wmsgpost.exe")) {
    EXPECT_TRUE(platform::readShellLink(folder + "Send Syslog Message.lnk", &target, &description));
  }
  EXPECT_FALSE(platform::fileExists(folder + "Start And Stop Services.lnk"));

  // The removal, page by page.
  platform::removeFile(log);
  // The trailing ".." is resolved by fullPath, so C:\\T\\Vormetta\\system\\.. becomes
  // C:\\T\\Vormetta, the folder the page has to name.
  const std::string confirmation = setup::uninstallConfirmationText(platform::fullPath(windowsPath(system) + "\\.."));
  // The confirmation box is ticked before Next is clicked, and "nobox" requires the removal to
  // finish without a message.
  out = runUi({"start", system + "/QX-uninst.exe", "window", "Vormetta Uninstaller",
               "read", id(IDC_UNINST_PAGE_TEXT), "shot", screenshotFile("server-uninst-1-introduction.png"),
               "click", id(IDC_UNINST_NEXT),
               "waittext", id(IDC_UNINST_PAGE_TEXT), confirmation,
               "check", id(IDC_UNINST_CONFIRM), "shot", screenshotFile("server-uninst-2-confirmation.png"),
               "click", id(IDC_UNINST_NEXT),
               "waittext", id(IDC_UNINST_PAGE_TEXT), setup::uninstallCompletionText(), "nobox",
               "shot", screenshotFile("server-uninst-3-complete.png"),
               "click", id(IDC_UNINST_FINISH), "close"},
              &status);
  ASSERT_EQ(status, 0) << readFile(dir.file("vm-ui.out"));
  // One line from "read" and one from "close".
  ASSERT_EQ(out.size(), 2u) << readFile(dir.file("vm-ui.out"));
  EXPECT_EQ(out[0].rfind(id(IDC_UNINST_PAGE_TEXT) + ": Vormetta Framework Uninstaller Program:", 0), 0u) << out[0];
  EXPECT_EQ(out[1], "exit: 0");
  // The log was deleted before this session, so it holds the uninstaller's calls alone. QX-wmi and
  // the TLS Apache are expected here although the installation never called them: the removal does
  // not depend on what was installed. QX-svc is stopped before it is removed.
  EXPECT_EQ(readFile(log),
            "QX-svc -stop\nQX-svc -remove\nQX-sysmsg -remove\nQX-tsend -remove\nQX-systrap -remove\nQX-wmi -remove\n"
            "QX-apache -k uninstall -n Vormetta Apache\nQX-apache-tls -k stop -n Vormetta Apache TLS\n"
            "QX-apache-tls -k uninstall -n Vormetta Apache TLS\n");
  // "(no entry)" means the whole key is gone, not just this value.
  EXPECT_EQ(uninstallValue("InstallLocation"), "(no entry)");
  EXPECT_FALSE(platform::fileExists(desktop + "\\Vormetta.url"));
  EXPECT_FALSE(platform::fileExists(menu + "\\Vormetta Framework"));
  // Every product file stays, the configuration included.
  for (const char* file : {"system/QX-install.exe", "system/QX-uninst.exe", "system/QX-svc.exe", "config/pass.cnf",
                           "config/sparms.cnf", "apache/conf/httpd.conf", "apache/QX-apache.exe"}) {
    // The message names the file, since one failing line serves the whole list.
    EXPECT_TRUE(platform::fileExists(root + "/" + file)) << file;
  }
}

}  // namespace
