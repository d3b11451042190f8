// QX-install: the setup wizard. Starts the socket library, runs the start-up
// checks and shows the wizard of its edition until it is closed.
#include <string>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/dialog.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/net.h"
#include "setup/agent_setup.h"
#include "setup/server_files.h"
#include "setup/server_setup.h"
#include "setup/setup_ids.h"
#include "setup/setup_startup.h"
#include "setup/setup_wizard.h"

// Returns 1 after a message box when the socket library or the start-up checks fail, else 0 once
// the wizard has closed. The one SetupState is handed to startSetup, the preparations and the
// wizard in turn, so each step works on what the steps before it stored.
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
  setup::SystemServices services{setup::systemCommandRunner(), setup::systemSetupRegistry(),
                                 setup::systemSetupShell(), setup::systemHostLookup(), platform::systemClock(),
                                 setup::systemPortProbe()};
  // Must be set before runServerPreparations, which derives the default encoding from oemCodePage.
  state.oemCodePage = platform::oemCodePage();
  state.systemLocale = platform::systemDefaultLocale();
  setup::runServerPreparations(state, services.clock);
  setup::AgentSetupPages agentPages;
  setup::ServerSetupPages serverPages;
  // Both page objects are locals of main, so the reference stays valid until runDialog returns.
  // The casts give the two branches one common type, which the conditional needs to yield a
  // reference.
  setup::EditionPages& pages = state.edition == setup::Edition::Agent
                                   ? static_cast<setup::EditionPages&>(agentPages)
                                   : static_cast<setup::EditionPages&>(serverPages);
  setup::SetupWizard wizard(state, pages, services);
  platform::runDialog(IDD_SETUP_WIZARD, wizard);
  return 0;
}
