// The server edition of the setup: its pages in the international variant
// (the server ships "../config/charset.cnf") and the domestic one, and its
// installation steps.
#pragma once

#include <string>

#include "setup/setup_wizard.h"

namespace setup {

class ServerSetupPages : public EditionPages {
 public:
  void showPage(SetupWizard& wizard) override;
  std::string licenceFile() const override { return "../LICENSE.txt"; }
};

// True when the server ships its international files.
bool internationalServer();

// The thirteen installation steps with their progress lines. Empty when
// they all succeeded, else the error message of the step that failed (the
// later steps are not run).
std::string runServerInstallation(SetupWizard& wizard);

// The user's own program, run near the end of the installation when it
// lies beside the setup.
constexpr const char* kUserProgram = "QX-INSTALL.bat";

// "http://HOST:PORT/" and two line ends.
std::string serverUrl(const std::string& hostName, int port);

// The page texts.
std::string serverWelcomeText(bool international);
std::string serverEncodingText();
std::string serverLanguageText();
std::string serverApacheText();
std::string serverReadyText();
// The completion text names the default login of the shipped password
// template and asks for its password to be changed.
std::string serverCompletionText(const std::string& serverUrl);
std::string vistaNoteText();

}  // namespace setup
