// QX-install: the setup wizard. Starts the socket library, runs the start-up
// checks and shows the wizard of its edition until it is closed.
#include <string>

#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/net.h"
#include "setup/agent_setup.h"
#include "setup/setup_ids.h"
#include "setup/setup_startup.h"
#include "setup/setup_wizard.h"

int main() {
  if (platform::netStartup() == 0) {
    platform::showMessageBox("Windows sockets initialization failed.", setup::kSetupProgramName);
    return 1;
  }
  setup::SetupState state;
  setup::SetupStartupInput input;
  input.programPath = platform::programPath();
  input.vista = platform::systemMajorVersion() == 6;
  input.managerOpens = setup::serviceManagerOpens;
  input.hostName = platform::hostName;
  std::string message;
  if (!setup::startSetup(input, &state, &message)) {
    platform::showMessageBox(message, setup::kSetupProgramName);
    return 1;
  }
  if (state.edition != setup::Edition::kAgent) {
    // The server edition's pages and steps are a later piece of work.
    platform::showMessageBox(setup::setupStartupMessage("This program holds the agent edition of the setup only.\n"),
                             setup::kSetupProgramName);
    return 1;
  }
  setup::SystemServices services{setup::systemCommandRunner(), setup::systemSetupRegistry(),
                                 setup::systemSetupShell(), setup::systemHostLookup(), platform::systemClock()};
  setup::AgentSetupPages pages;
  setup::SetupWizard wizard(state, pages, services);
  platform::runDialog(IDD_SETUP_WIZARD, wizard);
  return 0;
}
