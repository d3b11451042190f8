// The uninstall wizard: start-up, the three pages, and the agent edition's
// removal steps. The removal and the introduction belong to an edition
// (UninstallEdition).
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/dialog.h"
#include "setup/edition.h"
#include "setup/system_services.h"

namespace setup {

class UninstallWizard;

class UninstallEdition {
 public:
  virtual ~UninstallEdition() = default;
  virtual std::string introductionText() const = 0;
  // The removal steps, with their progress lines.
  virtual void remove(UninstallWizard& wizard) = 0;
};

class AgentUninstall : public UninstallEdition {
 public:
  std::string introductionText() const override;
  void remove(UninstallWizard& wizard) override;
};

// The server edition: QX-svc and the other server services, the Apache
// services, the entry "Vormetta Framework", the desktop file and the
// Start-menu folder.
class ServerUninstall : public UninstallEdition {
 public:
  std::string introductionText() const override;
  void remove(UninstallWizard& wizard) override;
};

struct UninstallStartupInput {
  std::string programPath;
  std::function<bool()> managerOpens;
};

// Reads the installation directory from the edition's uninstall entry and
// changes to it, then checks the product files and the Service Control
// Manager. False with the message box text when a check fails.
bool startUninstall(const UninstallStartupInput& input, SetupRegistry& registry, Edition* edition,
                    std::string* installationDirectory, std::string* message);

// "\n\nCANNOT CONTINUE WITH PROCEDURE.\n\n", the lines, a rule of 56
// underscores and the support contact.
std::string uninstallStartupMessage(const std::string& lines);

// What the wizard ended with.
enum class UninstallEnd { Cancelled, Finished };

class UninstallWizard : public platform::DialogController {
 public:
  UninstallWizard(UninstallEdition& edition, SystemServices& services);

  void onInit(platform::DialogView& view) override;
  void onControl(int control, platform::ControlEvent event) override;
  void onOk() override;
  void onCancel() override;

  SystemServices& services() { return services_; }
  int page() const { return page_; }

  void pageReset();
  void push();
  void enable(int control, bool enabled);
  bool enabled(int control) const;
  void pause(int ms) { services_.clock.sleepMs(ms); }
  // Appends a progress line, shows the progress text and pauses (100 ms
  // before the first step, 1000 ms before every later one).
  void progressStep(const std::string& line);
  // A hidden command run followed by a pause of 200 ms.
  void runCommand(const std::string& commandLine);

  std::string pageText;
  bool confirmation = false;

 private:
  void showPage();
  void end(UninstallEnd how);

  UninstallEdition& edition_;
  SystemServices& services_;
  platform::DialogView* view_ = nullptr;
  int page_ = 0;
  std::map<int, bool> enabled_;
  std::string progress_;
};

std::string uninstallConfirmationText(const std::string& siteRoot);
std::string uninstallCompletionText();

// Run after the window was closed with Finish: ".\QX-UNINST.bat" when that
// file is in the installation directory, hidden, not waited for.
void startUserProgram(CommandRunner& runner);

}  // namespace setup
