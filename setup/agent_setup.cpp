// The agent edition's pages and installation.
#include "setup/agent_setup.h"

#include "platform/files.h"
#include "setup/config_files.h"
#include "setup/destination.h"
#include "setup/setup_ids.h"
#include "setup/start_menu.h"
#include "setup/uninstall_entry.h"

namespace setup {

namespace {

// Runs the agent edition's wizard from the welcome page through destination entry and verification
// to the installation. showPage picks a page function by the page number in the wizard state, lets
// it fill in texts and buttons, then pushes the result. Verification stores the checked
// destination in that shared state, and runAgentInstallation later writes it into the
// configuration files, so page 3 has to succeed before page 4. A failure in either one shows an
// error box and steps back.
void runCommand(SetupWizard& wizard, const std::string& commandLine) {
  runHiddenCommand(wizard.services().runner, wizard.services().clock, commandLine);
}

// Enables just the agreement box; Next is not switched on here.
void welcomePage(SetupWizard& w) {
  w.pageReset();
  w.enable(IDC_SETUP_AGREE, true);
  w.show(IDC_SETUP_AGREE, true);
  w.pageText = agentWelcomeText();
}

void destinationPage(SetupWizard& w) {
  w.pageReset();
  w.enable(IDC_SETUP_PREV, true);
  w.enable(IDC_SETUP_NEXT, true);
  // Emptied on every showing, so after a refusal the address is typed afresh.
  w.entryText.clear();
  w.show(IDC_SETUP_ENTRY, true);
  w.labelText = "Enter Syslog Server Host / IP Address:";
  w.pageText = agentDestinationText();
}

void verificationPage(SetupWizard& w) {
  // Read before the reset, while the page still holds what the user typed.
  std::string typed = w.readEntry(kDestinationMax);
  w.pageReset();
  w.pageText = "Verifying Specified Syslog Host...";
  // showPage pushes only after this function returns, so without this push the notice would not go
  // out before the pause and the lookup.
  w.push();
  w.pause(kVerifyPauseMs);
  std::string verified;
  if (!verifyDestination(w.services().lookup, typed, &verified)) {
    w.errorBox(std::string("ERROR: Invalid Syslog Hostname Entered.\n") +
               "Select a different Syslog hostname or IP address.\n" +
               "No further action can be taken at this time.\n");
    w.stepBack();
    return;
  }
  // Keeps what verifyDestination produced, not the typed text.
  w.state().destination = verified;
  w.enable(IDC_SETUP_NEXT, true);
  w.enable(IDC_SETUP_PREV, true);
  w.pageText = agentReadyText(verified);
}

void installationPage(SetupWizard& w) {
  std::string error = runAgentInstallation(w);
  if (!error.empty()) {
    w.errorBox(error);
    w.stepBack();
    return;
  }
  w.pageText = agentCompletionText();
  w.enable(IDC_SETUP_EXIT, false);
  w.enable(IDC_SETUP_FINISH, true);
}

}  // namespace

void AgentSetupPages::showPage(SetupWizard& wizard) {
  // A copy picks the branch, because a page function may step back and change the state; the
  // checks after the calls read the state afresh.
  const int page = wizard.state().page;
  if (page == 1) {
    welcomePage(wizard);
  } else if (page == 2) {
    destinationPage(wizard);
  } else if (page == 3) {
    verificationPage(wizard);
    // A refused destination has shown the page stepped back to already.
    if (wizard.state().page != 3) return;
  } else if (page >= 4) {
    installationPage(wizard);
    if (wizard.state().page < 4) return;
  }
  wizard.push();
}

// Stops the service first and starts it last, so its configuration is rewritten in between. Only
// the configuration steps can return an error; what earlier steps installed or registered then
// stays in place.
std::string runAgentInstallation(SetupWizard& w) {
  SystemServices& s = w.services();
  w.pageReset();
  w.beginProgress();

  w.progressStep("Configuring Windows Service Manager...\n");
  runCommand(w, ".\\QX-sysmsg.exe -stop");
  w.pause(kCommandPauseMs);

  w.progressStep("Installing Vormetta Agent Service...\n");
  for (const char* program : {"QX-sysmsg", "QX-fmon", "QX-tsend"}) {
    // Programs not in the current directory are skipped: with QX-sysmsg and QX-fmon alone present,
    // two install commands run.
    if (!platform::fileExists(std::string("./") + program + ".exe")) continue;
    runCommand(w, std::string(".\\") + program + ".exe -install");
    w.pause(kCommandPauseMs);
  }

  w.progressStep("Adding Uninstall Program...\n");
  const std::string workingDirectory = platform::currentDirectory();
  // Built from the full working directory, since the uninstall entry and the menu items are used
  // later from elsewhere.
  w.state().uninstallerPath = workingDirectory + platform::pathSeparator() + "QX-uninst.exe";
  writeUninstallEntry(s.registry, w.state().edition, w.state().uninstallerPath, workingDirectory);

  w.progressStep("Configuring User Start Menu Items...\n");
  makeAgentStartMenuItems(s.shell, w.state().installationRoot, w.state().uninstallerPath);

  w.progressStep("Updating Configuration File...\n");
  const std::string& destination = w.state().destination;
  // Each function returns empty when its own program is absent, so a partial set of programs
  // passes. The first error ends the installation before any service is started.
  for (std::string (*step)(const std::string&) :
       {updateAgentConfiguration, updateFileMonitorConfiguration, updateTunnelSenderConfiguration}) {
    std::string error = step(destination);
    if (!error.empty()) return error;
  }

  w.progressStep("Starting Vormetta Agent Service...\n");
  runCommand(w, ".\\QX-sysmsg.exe -mode auto");
  runCommand(w, ".\\QX-sysmsg.exe -start");
  if (platform::fileExists("./QX-fmon.exe")) {
    runCommand(w, ".\\QX-fmon.exe -mode auto");
    runCommand(w, ".\\QX-fmon.exe -start");
  }
  w.pause(kCommandPauseMs);

  w.progressStep("Finishing Installation Process...\n");
  return std::string();
}

std::string agentWelcomeText() {
  const bool agent = platform::fileExists("./QX-sysmsg.exe");
  const bool monitor = platform::fileExists("./QX-fmon.exe");
  // Both programs give the combined title, QX-fmon alone the monitor title, and QX-sysmsg alone or
  // neither the plain agent title.
  std::string title = agent && monitor ? "Vormetta Windows Agent / File Integrity Monitor Setup:"
                      : monitor        ? "Vormetta File Integrity Monitor Agent Setup Program:"
                                       : "Vormetta Windows Agent Setup Program:";
  return title + "\n\n" +
         "This program will install and configure the Vormetta Windows Agent on this system. "
         "The Vormetta LICENSE can be viewed by clicking the \"View License\" button below. "
         "If you agree to the terms of this license, tick the checkbox below to proceed with "
         "the execution of this program.\n\n"
         "Vormetta Windows Agent\n";
}

std::string agentDestinationText() {
  return std::string("Enter Syslog Server Destination:\n\n") +
         "Enter the hostname or the IP address of the Syslog Server program on the network. "
         "The destination server MUST be executing a syslog receiver and listening at the "
         "standard Syslog UDP service port of 514.\n\n" +
         "Note: either a hostname or an IP address may be entered, but the specified destination "
         "should be a static IP address.";
}

// Shows the verified destination, so the user confirms the very string the configuration files
// will receive.
std::string agentReadyText(const std::string& destination) {
  return std::string("Ready To Begin Installation:\n\n") +
         "All parameters have been specified and verified, and the installation is ready to proceed.\n\n" +
         "Syslog messages will be sent to address: \"" + destination + "\"\n\n" +
         "Confirm the above address and click \"Next\" to begin. This procedure will require less than "
         "one minute to complete.";
}

std::string agentCompletionText() {
  return std::string("Installation Complete:\n\n") +
         "The Vormetta Windows Agent has been installed and started on this platform. A startup "
         "message should be seen in the Syslog output of the destination host.\n\n" +
         "Further administrative information, including notes on the configuration files, can be "
         "found in the \"wintools\" directory of this installation.";
}

}  // namespace setup
