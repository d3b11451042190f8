// The agent edition of the setup: its pages and its installation steps.
#pragma once

#include <string>

#include "setup/setup_wizard.h"

namespace setup {

class AgentSetupPages : public EditionPages {
 public:
  void showPage(SetupWizard& wizard) override;
  std::string licenceFile() const override { return "./LICENSE.txt"; }
};

// The seven installation steps with their progress lines. Returns empty
// when every step succeeded, else the error message of the step that
// failed (the later steps are not run).
std::string runAgentInstallation(SetupWizard& wizard);

// The page texts.
std::string agentWelcomeText();
std::string agentDestinationText();
std::string agentReadyText(const std::string& destination);
std::string agentCompletionText();

constexpr int kCommandPauseMs = 200;
constexpr int kVerifyPauseMs = 1000;

}  // namespace setup
