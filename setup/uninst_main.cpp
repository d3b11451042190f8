// QX-uninst: the uninstall wizard. Finds the installation from its uninstall
// entry, runs the start-up checks, shows the wizard and, when it was closed
// with Finish, starts the user's QX-UNINST.bat.
#include <string>

#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/net.h"
#include "setup/setup_ids.h"
#include "setup/uninstall_wizard.h"

// Joins the start-up checks, the wizard and the user's closing batch file into one run.
// startUninstall comes first because it settles the edition and moves to the installation
// directory, on which the later relative paths depend. A failed check shows its message and exits
// with 1; a wizard that was shown exits with 0, whether cancelled or finished.
int main() {
  setup::UninstallStartupInput input;
  input.programPath = platform::programPath();
  // Passed as a function, not called here: it runs only once the directory and product files were
  // found.
  input.managerOpens = setup::serviceManagerOpens;
  setup::Edition edition = setup::Edition::Agent;
  std::string installationDirectory;
  std::string message;
  if (!setup::startUninstall(input, setup::systemSetupRegistry(), &edition, &installationDirectory, &message)) {
    platform::showMessageBox(message, setup::kUninstallProgramName);
    return 1;
  }
  if (platform::netStartup() == 0) {
    platform::showMessageBox("Windows sockets initialization failed.", setup::kUninstallProgramName);
    return 1;
  }
  setup::SystemServices services{setup::systemCommandRunner(), setup::systemSetupRegistry(),
                                 setup::systemSetupShell(), setup::systemHostLookup(), platform::systemClock(),
                                 setup::systemPortProbe()};
  setup::AgentUninstall agent;
  setup::ServerUninstall server;
  // The casts give both branches the common base type, which the conditional operator needs.
  setup::UninstallEdition& removal = edition == setup::Edition::Agent
                                         ? static_cast<setup::UninstallEdition&>(agent)
                                         : static_cast<setup::UninstallEdition&>(server);
  setup::UninstallWizard wizard(removal, services);
  if (platform::runDialog(IDD_UNINSTALL_WIZARD, wizard) == IDC_UNINST_FINISH) {
    setup::startUserProgram(services.runner);
  }
  return 0;
}
