// The real QX-install.exe and QX-uninst.exe under Wine on an X display,
// driven through their pages by vm-ui in a prepared Vormetta/wintools
// folder with the real QX-sysmsg.exe and QX-tsend.exe and the stand-in
// QX-fmon.exe: afterwards the services, the uninstall entry, the Start-menu
// links and the configuration are checked, and the agent's start-up
// message is awaited on a loopback receiver at the destination entered.
// Screenshots of every page go to the build folder's screenshots/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/service.h"
#include "platform/shell.h"
#include "setup/agent_setup.h"
#include "setup/edition.h"
#include "setup/setup_ids.h"
#include "setup/uninstall_wizard.h"
#include "test_support.h"
#include "ui_test.h"

namespace {

const char kAgentService[] = "Vormetta Message";
const char kTunnelService[] = "Vormetta Tunnel Sender";
const char kDestination[] = "127.0.0.2";

// Windows path of a test folder path (the tests see Wine's Z: paths with "/").
std::string windowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

class SetupUi : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    if (const char* why = testsupport::missingDisplay()) FAIL() << why;
    platform::netStartup();
    tools = dir.file("Vormetta/wintools");
    for (const char* program : {"QX-install", "QX-uninst", "QX-sysmsg", "QX-tsend", "wmsgpost"}) {
      if (std::string(program) != "wmsgpost" || platform::fileExists(testsupport::programFile(program))) {
        testsupport::copyProgram(program, tools);
      }
    }
    testsupport::copyProgram("vm-service-standin", tools, "QX-fmon");
    testsupport::writeFile(tools + "/LICENSE.txt", "Vormetta licence\n");
  }
  void TearDown() override {
    // Whatever a failed run left in the prefix's manager and registry goes.
    for (const char* program : {"QX-sysmsg.exe", "QX-tsend.exe"}) {
      for (const char* sw : {"-stop", "-remove"}) {
        platform::ProcessOptions options;
        options.stdoutPath = dir.file("cleanup.out");
        options.workingDirectory = tools;
        platform::runProcess({tools + "/" + program, sw}, options, 20000);
      }
    }
    platform::deleteLocalMachineSubKey(setup::kUninstallParentKey, setup::uninstallSubKey(setup::Edition::Agent));
  }

  std::vector<std::string> runUi(const std::vector<std::string>& steps, int* status) {
    return testsupport::runVmUi({"-t", "60000", "-d", "1280x1024"}, steps, dir.file("vm-ui.out"), 240000, status);
  }

  // The service's start type and state; false when it is not registered.
  bool service(const char* name, platform::ServiceStartType* type, platform::ServiceState* state) {
    platform::ServiceManager& m = platform::systemServiceManager();
    platform::ServiceManager::Handle manager = m.openManager();
    if (!manager) return false;
    platform::ServiceManager::Handle s = m.openService(manager, name);
    bool ok = s != 0;
    if (ok) {
      platform::ServiceStatus status;
      ok = m.queryStartType(s, type) && m.queryStatus(s, &status);
      *state = status.state;
      m.close(s);
    }
    m.close(manager);
    return ok;
  }

  std::string uninstallValue(const std::string& name) {
    std::string value;
    platform::RegistryKey key = platform::openLocalMachineKey(setup::uninstallKeyPath(setup::Edition::Agent));
    if (!key) return "(no entry)";
    if (!platform::queryStringValue(key, name, 1024, &value)) value = "(no value)";
    platform::closeKey(key);
    return value;
  }

  std::string tools;
};

TEST_F(SetupUi, InstallsTheAgentEditionAndUninstallsIt) {
  // The destination entered: a receiver on 127.0.0.2, its port in the template.
  platform::Socket receiver = platform::udpBind(0x7f000002u, 0);
  ASSERT_NE(receiver, platform::kInvalidSocket);
  const int port = platform::localPort(receiver);
  testsupport::writeFile(tools + "/QX-sysmsg.cnf-inst",
                         "# shipped configuration\nDestinationAddress 127.0.0.1\nDestinationPort " +
                             std::to_string(port) + "\n#DestinationAddress 10.0.0.1\n");
  testsupport::writeFile(tools + "/QX-fmon.cnf-inst", "DestinationAddress 127.0.0.1\n");
  testsupport::writeFile(tools + "/QX-tsend.cnf-inst",
                         "SyslogListenPort 15514\nTrapListenPort 15162\nDestinationAddress 127.0.0.1\n"
                         "DestinationPort 15515\nEncryptKey test key\n");

  // The installation, page by page.
  const std::string install = tools + "/QX-install.exe";
  int status = -1;
  std::vector<std::string> out = runUi(
      {"start", install, "window", "Vormetta Installer",
       "read", std::to_string(IDC_SETUP_PAGE_TEXT), "shot", testsupport::screenshotFile("setup-1-welcome.png"),
       "check", std::to_string(IDC_SETUP_AGREE), "click", std::to_string(IDC_SETUP_NEXT),
       "waittext", std::to_string(IDC_SETUP_PAGE_TEXT), setup::agentDestinationText(),
       // A name the resolver refuses without asking a name server (a label
       // over 63 characters): the error box, then the destination page again.
       "settext", std::to_string(IDC_SETUP_ENTRY), std::string(64, 'n') + ".example",
       "click", std::to_string(IDC_SETUP_NEXT), "box", "shot", testsupport::screenshotFile("setup-2b-refused.png"), "ok",
       "waittext", std::to_string(IDC_SETUP_PAGE_TEXT), setup::agentDestinationText(),
       "read", std::to_string(IDC_SETUP_ENTRY),
       "settext", std::to_string(IDC_SETUP_ENTRY), kDestination,
       "shot", testsupport::screenshotFile("setup-2-destination.png"),
       "click", std::to_string(IDC_SETUP_NEXT),
       "waittext", std::to_string(IDC_SETUP_PAGE_TEXT), setup::agentReadyText(kDestination),
       "shot", testsupport::screenshotFile("setup-3-ready.png"),
       "click", std::to_string(IDC_SETUP_NEXT),
       "waittext", std::to_string(IDC_SETUP_PAGE_TEXT), setup::agentCompletionText(), "nobox",
       "shot", testsupport::screenshotFile("setup-4-complete.png"), "screen", testsupport::screenshotFile("setup-4-screen.png"),
       "click", std::to_string(IDC_SETUP_FINISH), "close"},
      &status);
  ASSERT_EQ(status, 0) << testsupport::readFile(dir.file("vm-ui.out"));
  ASSERT_EQ(out.size(), 4u) << testsupport::readFile(dir.file("vm-ui.out"));
  EXPECT_EQ(out[0].rfind(std::to_string(IDC_SETUP_PAGE_TEXT) + ": Vormetta Windows Agent / File Integrity", 0), 0u)
      << out[0];
  // vm-ui prints line ends as \n (or \r\n where the box has carriage returns).
  EXPECT_EQ(out[1].rfind("box: ERROR: Invalid Syslog Hostname Entered.\\", 0), 0u) << out[1];
  EXPECT_NE(out[1].find("If problem persists, contact technical support:"), std::string::npos) << out[1];
  EXPECT_EQ(out[2], std::to_string(IDC_SETUP_ENTRY) + ": ");
  EXPECT_EQ(out[3], "exit: 0");

  // The services in the manager: the agent automatic and running, the
  // tunnel sender registered and left as it was made.
  platform::ServiceStartType type;
  platform::ServiceState state;
  ASSERT_TRUE(service(kAgentService, &type, &state));
  EXPECT_EQ(type, platform::ServiceStartType::Automatic);
  EXPECT_TRUE(state == platform::ServiceState::Running || state == platform::ServiceState::StartPending);
  ASSERT_TRUE(service(kTunnelService, &type, &state));
  EXPECT_NE(type, platform::ServiceStartType::Automatic);
  EXPECT_EQ(state, platform::ServiceState::Stopped);
  EXPECT_EQ(testsupport::readFile(tools + "/QX-fmon.calls"), "-install\n-mode auto\n-start\n");

  // The uninstall entry in Wine's registry.
  const std::string wintools = windowsPath(tools);
  EXPECT_EQ(platform::fullPath(uninstallValue("InstallLocation")), platform::fullPath(wintools));
  EXPECT_EQ(uninstallValue("UninstallString"), uninstallValue("InstallLocation") + "\\QX-uninst.exe");
  EXPECT_EQ(uninstallValue("DisplayName"), "Vormetta Syslog Message Service");
  EXPECT_EQ(uninstallValue("Version"), "1.0.0");
  EXPECT_EQ(uninstallValue("Publisher"), "Vormetta, Inc.");

  // The Start-menu links, resolving to the programs.
  std::string menu;
  ASSERT_TRUE(platform::specialFolderPath(platform::SpecialFolder::StartMenu, &menu));
  const std::string folder = menu + "\\Vormetta Syslog Agent\\";
  std::string target, description;
  ASSERT_TRUE(platform::readShellLink(folder + "Uninstall Program Files.lnk", &target, &description));
  EXPECT_EQ(platform::fullPath(target), platform::fullPath(wintools + "\\QX-uninst.exe"));
  EXPECT_EQ(description, "Shortcut");
  if (platform::fileExists(tools + "/wmsgpost.exe")) {
    ASSERT_TRUE(platform::readShellLink(folder + "Send Syslog Message.lnk", &target, &description));
    EXPECT_EQ(platform::fullPath(target), platform::fullPath(wintools + "\\wmsgpost.exe"));
  }
  EXPECT_FALSE(platform::fileExists(folder + "Agent Configuration.lnk") &&
               !platform::fileExists(tools + "/QXConfig.exe"));

  // The configuration points at the destination; the comment stays.
  EXPECT_EQ(testsupport::readFile(tools + "/QX-sysmsg.cnf"),
            "# shipped configuration\nDestinationAddress  127.0.0.2\nDestinationPort " + std::to_string(port) +
                "\n#DestinationAddress 10.0.0.1\n");
  EXPECT_NE(testsupport::readFile(tools + "/QX-tsend.cnf").find("DestinationAddress  127.0.0.2\n"), std::string::npos);
  EXPECT_EQ(testsupport::readFile(tools + "/QX-fmon.cnf"), "DestinationAddress  127.0.0.2\n");
  EXPECT_FALSE(platform::fileExists(tools + "/QX-sysmsg.cnf-inst"));

  // The running agent's start-up message at the destination.
  std::string datagram;
  bool startup = false;
  for (int i = 0; i < 10 && !startup; ++i) {
    std::vector<platform::Socket> ready;
    if (platform::waitReadable({receiver}, 10000, &ready) <= 0) break;
    char buffer[4096];
    int n = platform::udpReceive(receiver, buffer, sizeof buffer, nullptr);
    if (n <= 0) continue;
    datagram.assign(buffer, static_cast<std::size_t>(n));
    startup = datagram.find("Vormetta Syslog Message Service startup.") != std::string::npos;
  }
  platform::closeSocket(receiver);
  EXPECT_TRUE(startup) << "last datagram: " << datagram;

  // The user's program after Finish.
  testsupport::writeFile(tools + "/QX-UNINST.bat", "@echo off\r\necho finished> QX-UNINST.out\r\n");

  // The removal, page by page.
  const std::string confirmation = setup::uninstallConfirmationText(platform::fullPath(wintools + "\\.."));
  out = runUi({"start", tools + "/QX-uninst.exe", "window", "Vormetta Uninstaller",
               "shot", testsupport::screenshotFile("uninst-1-introduction.png"),
               "click", std::to_string(IDC_UNINST_NEXT),
               "waittext", std::to_string(IDC_UNINST_PAGE_TEXT), confirmation,
               "check", std::to_string(IDC_UNINST_CONFIRM),
               "shot", testsupport::screenshotFile("uninst-2-confirmation.png"),
               "click", std::to_string(IDC_UNINST_NEXT),
               "waittext", std::to_string(IDC_UNINST_PAGE_TEXT), setup::uninstallCompletionText(), "nobox",
               "shot", testsupport::screenshotFile("uninst-3-complete.png"),
               "click", std::to_string(IDC_UNINST_FINISH), "close"},
              &status);
  ASSERT_EQ(status, 0) << testsupport::readFile(dir.file("vm-ui.out"));
  EXPECT_EQ(out.back(), "exit: 0");

  // The batch file runs on its own, not waited for: give it a few seconds.
  platform::SystemClock clock;
  const std::string batchOutput = tools + "/QX-UNINST.out";
  for (int i = 0; i < 100 && testsupport::readFile(batchOutput) != "finished\r\n"; ++i) clock.sleepMs(100);
  EXPECT_EQ(testsupport::readFile(batchOutput), "finished\r\n");

  EXPECT_FALSE(service(kAgentService, &type, &state));
  EXPECT_FALSE(service(kTunnelService, &type, &state));
  EXPECT_EQ(uninstallValue("InstallLocation"), "(no entry)");
  EXPECT_FALSE(platform::fileExists(folder + "Uninstall Program Files.lnk"));
  EXPECT_FALSE(platform::fileExists(menu + "\\Vormetta Syslog Agent"));
  EXPECT_EQ(testsupport::readFile(tools + "/QX-fmon.calls"), "-install\n-mode auto\n-start\n-remove\n");
  // Every product file stays, the configurations included.
  for (const char* file : {"QX-install.exe", "QX-uninst.exe", "QX-sysmsg.exe", "QX-tsend.exe", "QX-fmon.exe",
                           "QX-sysmsg.cnf", "QX-tsend.cnf", "LICENSE.txt"}) {
    EXPECT_TRUE(platform::fileExists(tools + "/" + file)) << file;
  }
}

}  // namespace
