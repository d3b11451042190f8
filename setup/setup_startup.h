// The setup program's start-up before its window opens: the edition, the
// working directory, the checks with their messages, the host name and
// the installation root.
#pragma once

#include <functional>
#include <string>

#include "setup/setup_wizard.h"

namespace setup {

struct SetupStartupInput {
  std::string programPath;              // the program's own full path
  bool vista = false;                   // the Windows major version is 6
  std::function<bool()> managerOpens;   // the Service Control Manager opens with all access
  std::function<std::string()> hostName;
};

// Fills the state and changes to the working directory. Returns false with
// the text of the message box that ends the program when a check fails.
bool startSetup(const SetupStartupInput& input, SetupState* state, std::string* message);

// "\n\nCANNOT CONTINUE WITH INSTALLATION.\n\n", the lines, a rule of 55
// underscores and the support contact.
std::string setupStartupMessage(const std::string& lines);

}  // namespace setup
