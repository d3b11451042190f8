// The real QXConfig.exe under Wine on an X display, driven by vm-ui, in a
// prepared install folder (the uninstall entry in the prefix's registry)
// with the real QX-sysmsg.exe running as a service of the prefix's manager:
// Apply of a new address reaches the agent through the hand-over files,
// Stop and Start change the service and the buttons, and a missing install
// folder ends the program with its box. Screenshots go to the build
// folder's screenshots/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "config-tool/qxconfig.h"
#include "config-tool/validator.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "service_process.h"
#include "test_support.h"
#include "ui_test.h"

namespace {

using platform::ServiceState;

const char kCaption[] = "Windows Syslog Agent";
const char kServiceName[] = "Vormetta Message";

void setInstallLocation(const std::string& folder) {
  ASSERT_TRUE(platform::createLocalMachineKey(configtool::kUninstallKey));
  ASSERT_TRUE(platform::setLocalMachineString(configtool::kUninstallKey, "InstallLocation", folder));
}

class QXConfigUi : public servicetest::ServiceProgramTest {
 protected:
  QXConfigUi() : ServiceProgramTest(kServiceName, "QX-sysmsg") {}
  void SetUp() override {
    if (const char* why = testsupport::missingDisplay()) FAIL() << why;
    ServiceProgramTest::SetUp();
    tool = testsupport::copyProgram("QXConfig", dir.path());
  }

  std::vector<std::string> runUi(const std::vector<std::string>& steps, int* status) {
    return testsupport::runVmUi({"-t", "30000"}, steps, dir.file("vm-ui.out"), 180000, status);
  }

  std::string tool;
};

// What the agent sends with facility internal (5): notice 45, info 46.
std::string datagram(int priority, const std::string& text) {
  return "<" + std::to_string(priority) + ">" + text + std::string(1, '\0');
}

bool receiveUntil(testsupport::UdpReceiver& receiver, const std::string& expected, std::string* last) {
  for (int i = 0; i < 20; ++i) {
    if (!receiver.receive(last, 15000)) return false;
    if (*last == expected) return true;
  }
  return false;
}

TEST_F(QXConfigUi, ApplyReachesTheAgentAndStopAndStartChangeTheService) {
  testsupport::UdpReceiver receiver;
  testsupport::writeFile(dir.file("QX-sysmsg.cnf"), "DestinationAddress localhost\nDestinationPort " +
                                                        std::to_string(receiver.port()) + "\nEventLog System\n");
  setInstallLocation(dir.path());
  run({"-install"});
  run({"-start"});
  std::string last;
  ASSERT_TRUE(receiveUntil(receiver, datagram(46, "Vormetta Syslog Message Service startup."), &last)) << last;

  // Apply, then Stop. Each session ends before the service's state is
  // awaited, since the buttons show the state the final reset found.
  int status = -1;
  std::vector<std::string> out = runUi(
      {"start", tool, "window", kCaption,
       "read", "1001", "enabled", "3", "enabled", "4", "enabled", "1002", "enabled", "1001",
       "shot", testsupport::screenshotFile("qxconfig-dialog.png"),
       "focus", "1001", "settext", "1001", "127.0.0.2", "enabled", "1000",
       "shot", testsupport::screenshotFile("qxconfig-editing.png"),
       "click", "1000", "waittext", "1010", "Uploading Changes To Agent. Wait...", "read", "1001",
       "shot", testsupport::screenshotFile("qxconfig-uploading.png"),
       "waittext", "1010", "", "nobox",
       "click", "4", "waittext", "1010", "Stopping Vormetta Message Service. Wait...", "waittext", "1010", "",
       "nobox", "close"},
      &status);
  EXPECT_EQ(status, 0) << testsupport::readFile(dir.file("vm-ui.out"));
  EXPECT_EQ(out, (std::vector<std::string>{"1001: localhost", "3: disabled", "4: enabled", "1002: enabled",
                                           "1001: enabled",     // the agent runs
                                           "1000: enabled",     // editing
                                           "1001: 127.0.0.2",   // the agent took it
                                           "exit: 0"}));
  ServiceState state = ServiceState::Running;
  EXPECT_TRUE(servicetest::waitFor([&] {
    return servicetest::serviceState(kServiceName, &state) && state == ServiceState::Stopped;
  }));

  // Stopped: only Start; then Start.
  out = runUi({"start", tool, "window", kCaption, "enabled", "3", "enabled", "4", "enabled", "1002", "enabled", "1001",
               "shot", testsupport::screenshotFile("qxconfig-stopped.png"),
               "click", "3", "waittext", "1010", "Starting Vormetta Message Service. Wait...", "waittext", "1010", "",
               "nobox", "close"},
              &status);
  EXPECT_EQ(status, 0) << testsupport::readFile(dir.file("vm-ui.out"));
  EXPECT_EQ(out, (std::vector<std::string>{"3: enabled", "4: disabled", "1002: disabled", "1001: disabled",
                                           "exit: 0"}));
  EXPECT_TRUE(servicetest::waitFor([&] {
    return servicetest::serviceState(kServiceName, &state) && state == ServiceState::Running;
  }));
  out = runUi({"start", tool, "window", kCaption, "enabled", "3", "enabled", "4", "close"}, &status);
  EXPECT_EQ(out, (std::vector<std::string>{"3: disabled", "4: enabled", "exit: 0"}));

  // The agent took the handed-over file and said so.
  EXPECT_TRUE(receiveUntil(
      receiver,
      datagram(45, "Vormetta Syslog Service reconfigured at local address. Process will now resume execution with "
                   "the new configuration parameters."),
      &last))
      << last;
  std::vector<std::string> lines = configtool::configLines(testsupport::readFile(dir.file("QX-sysmsg.cnf")));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DestinationAddress  127.0.0.2"), lines.end());
  for (const char* work : {"QX-sysmsg.cnf_tmp", "QX-sysmsg.cnf_new", "QX-sysmsg.cnf_lck"}) {
    EXPECT_FALSE(platform::fileExists(dir.file(work))) << work;
  }
}

TEST_F(QXConfigUi, AMissingInstallFolderEndsWithItsBox) {
  setInstallLocation(dir.file("uninstalled"));
  int status = -1;
  std::vector<std::string> out =
      runUi({"start", tool, "box", "shot", testsupport::screenshotFile("qxconfig-cannot-continue.png"), "ok"}, &status);
  EXPECT_EQ(status, 0) << testsupport::readFile(dir.file("vm-ui.out"));
  ASSERT_EQ(out.size(), 1u);
  // The box's line feeds may read back as CR LF.
  std::string box;
  for (std::size_t i = 0; i < out[0].size(); ++i) {
    if (out[0].compare(i, 2, "\\r") == 0) {
      ++i;
    } else {
      box.push_back(out[0][i]);
    }
  }
  EXPECT_EQ(box,
            "box: \\n\\nCANNOT CONTINUE WITH PROCEDURE.\\n\\n"
            "The installation directory is not found in the registry.\\n"
            "The program may have been previously uninstalled.\\n"
            "Check the Windows registry for more information.\\n" +
                std::string(56, '_') + "\\n\\nyour Vormetta support representative");
}

}  // namespace
