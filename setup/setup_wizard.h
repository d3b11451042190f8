// The setup wizard's frame, shared by both editions: the setup state, the
// window's bound values, page reset, the buttons, the error box, the step
// back and the progress lines of an installation. The pages themselves
// belong to an edition (EditionPages).
#pragma once

#include <map>
#include <string>

#include "platform/dialog.h"
#include "setup/edition.h"
#include "setup/system_services.h"

namespace setup {

struct SetupState {
  Edition edition = Edition::Agent;
  bool vista = false;
  std::string destination = "127.0.0.1";  // at most 255 characters
  std::string hostName;                   // lower case
  std::string installationRoot;           // the folder above the working directory, "/" between levels
  std::string uninstallerPath;            // set by the uninstall entry step
  int page = 0;                           // never below 0

  // The server edition's own.
  int oemCodePage = 437;                  // the system's, for the default encoding
  int systemLocale = 1033;                // the system's default locale identifier
  int httpPort = 0;                       // from the port entry
  std::string encodingName;               // empty at start
  int encodingIndex = 0;                  // entry of the encoding list
  std::string languageCode;               // empty at start
  int languageIndex = 0;                  // entry of the language list
  std::string serverUrl;                  // "http://HOST:PORT/" and two line ends
  int recordCounter = 0;                  // suffix of new action record identifiers
  bool notePending = false;               // the Vista note is still to be shown
};

class SetupWizard;

// One edition's pages.
class EditionPages {
 public:
  virtual ~EditionPages() = default;
  // Shows wizard.state().page.
  virtual void showPage(SetupWizard& wizard) = 0;
  // The file the License button opens with Notepad.
  virtual std::string licenceFile() const = 0;
};

class SetupWizard : public platform::DialogController {
 public:
  SetupWizard(SetupState& state, EditionPages& pages, SystemServices& services);

  void onInit(platform::DialogView& view) override;
  void onControl(int control, platform::ControlEvent event) override;
  void onOk() override;
  void onCancel() override;

  // What the pages work with.
  SetupState& state() { return state_; }
  SystemServices& services() { return services_; }
  platform::DialogView& view() { return *view_; }

  // Exit enabled; the other buttons, the check box and the lists disabled;
  // the check box, entry field and lists hidden; the bound values emptied
  // and pushed. The label is emptied, never hidden.
  void pageReset();
  // The bound values into their controls.
  void push();
  void enable(int control, bool enabled);
  void show(int control, bool shown);
  bool enabled(int control) const;
  // The entry field's text, at most maxLength characters.
  std::string readEntry(std::size_t maxLength);
  void pause(int ms) { services_.clock.sleepMs(ms); }

  // The bound values.
  std::string entryText;
  std::string labelText;
  std::string pageText;
  bool agreement = false;

  // The error box: the message, the fixing advice, a rule of 56
  // underscores and the support contact; then page reset. The caller
  // steps back.
  void errorBox(const std::string& message);
  // page := page - 1 (not below 0); show the page.
  void stepBack();
  void showPage();

  // Progress lines of an installation: each step appends its line, shows
  // the whole progress text, and pauses 100 ms for the first line and
  // 1000 ms for every later one.
  void beginProgress() { progress_.clear(); }
  void progressStep(const std::string& line);
  // The same with a pause of the caller's choice.
  void progressStep(const std::string& line, int pauseMs);
  // Starts the progress text again with this line.
  void restartProgress(const std::string& line, int pauseMs);

 private:
  void closeWizard();

  SetupState& state_;
  EditionPages& pages_;
  SystemServices& services_;
  platform::DialogView* view_ = nullptr;
  std::map<int, bool> enabled_;
  std::string progress_;
};

constexpr int kFirstStepPauseMs = 100;
constexpr int kStepPauseMs = 1000;

}  // namespace setup
