// The setup wizard's frame.
#include "setup/setup_wizard.h"

#include "setup/server_choices.h"
#include "setup/setup_ids.h"

namespace setup {

// Runs the dialog that both editions share and leaves the content of each page to EditionPages.
// Button clicks change the page number in SetupState and call showPage, and the edition's code
// then works back through this class to reset, fill and push the page. onInit must come first,
// since the other methods use the view it stores. Which controls are enabled is kept here too, so
// that clicks can be checked without asking the window.
SetupWizard::SetupWizard(SetupState& state, EditionPages& pages, SystemServices& services)
    : state_(state), pages_(pages), services_(services) {}

void SetupWizard::onInit(platform::DialogView& view) {
  view_ = &view;
  // The template's initial states, so that enabled() knows them too.
  enabled_ = {{IDC_SETUP_LICENSE, true}, {IDC_SETUP_EXIT, true},   {IDC_SETUP_PREV, false},
              {IDC_SETUP_NEXT, false},   {IDC_SETUP_FINISH, false}};
  // The lists are filled once; the pages only select in them, and pageReset leaves their entries
  // alone.
  view.fillList(IDC_SETUP_ENCODING, std::vector<std::string>(std::begin(kEncodingNames), std::end(kEncodingNames)));
  view.fillList(IDC_SETUP_LANGUAGE, std::vector<std::string>(std::begin(kLanguageNames), std::end(kLanguageNames)));
  state_.page = 1;
  showPage();
  // The title last: automation that finds the window by it finds the first
  // page already shown.
  view.setText(0, kSetupWindowTitle);
}

void SetupWizard::onControl(int control, platform::ControlEvent event) {
  // A click that arrives for a disabled control is dropped here, so the pages can rely on enable()
  // to block a button.
  if (event != platform::ControlEvent::Clicked || !enabled(control)) return;
  switch (control) {
    case IDC_SETUP_LICENSE:
      startCommand(services_.runner, "notepad " + pages_.licenceFile(), CommandRunner::Window::Shown);
      break;
    case IDC_SETUP_PREV:
      // Back to the first page, not to the one before; stepBack is what goes back a single page.
      state_.page = 1;
      showPage();
      break;
    case IDC_SETUP_NEXT:
      state_.page = state_.page > 0 ? state_.page + 1 : 1;
      showPage();
      break;
    case IDC_SETUP_AGREE:
      // The box ticks itself; Next > is usable exactly while it is ticked.
      agreement = view_->checked(IDC_SETUP_AGREE);
      enable(IDC_SETUP_NEXT, agreement);
      push();
      break;
    case IDC_SETUP_EXIT:
    case IDC_SETUP_FINISH:
      closeWizard();
      break;
    default:
      break;
  }
}

// Enter: the window has no default button that could act.
void SetupWizard::onOk() {}

// Escape and the close box are Exit, while Exit is usable.
void SetupWizard::onCancel() {
  if (enabled(IDC_SETUP_EXIT)) closeWizard();
}

void SetupWizard::closeWizard() { view_->endDialog(IDC_SETUP_EXIT); }

void SetupWizard::pageReset() {
  enable(IDC_SETUP_EXIT, true);
  for (int control : {IDC_SETUP_PREV, IDC_SETUP_NEXT, IDC_SETUP_FINISH, IDC_SETUP_AGREE, IDC_SETUP_ENCODING,
                      IDC_SETUP_LANGUAGE}) {
    enable(control, false);
  }
  for (int control : {IDC_SETUP_AGREE, IDC_SETUP_ENTRY, IDC_SETUP_ENCODING, IDC_SETUP_LANGUAGE}) show(control, false);
  agreement = false;
  entryText.clear();
  labelText.clear();
  pageText.clear();
  push();
}

// Overwrites what the user typed with entryText, so a page that needs the typed text must call
// readEntry first.
void SetupWizard::push() {
  view_->setText(IDC_SETUP_ENTRY, entryText);
  view_->setText(IDC_SETUP_LABEL, labelText);
  view_->setText(IDC_SETUP_PAGE_TEXT, pageText);
  view_->setChecked(IDC_SETUP_AGREE, agreement);
}

void SetupWizard::enable(int control, bool on) {
  enabled_[control] = on;
  view_->enable(control, on);
}

void SetupWizard::show(int control, bool shown) { view_->show(control, shown); }

// A control that has never been passed to enable() and is not in onInit's table counts as enabled.
bool SetupWizard::enabled(int control) const {
  auto it = enabled_.find(control);
  return it == enabled_.end() || it->second;
}

std::string SetupWizard::readEntry(std::size_t maxLength) {
  // Also kept in entryText, so that a push right after this leaves the field unchanged.
  entryText = view_->text(IDC_SETUP_ENTRY, maxLength);
  return entryText;
}

void SetupWizard::errorBox(const std::string& message) {
  std::string text = message + "\n" + "Click \"OK\" to close this window...\n" +
                     "Then fix problem, and reclick \"Next\" to continue.\n" + underscoreRule(56) +
                     "If problem persists, contact technical support:\n" + kSupportContact + "\n";
  view_->messageBox(text, kSetupProgramName);
  // Runs once the box has been closed, so the page behind the message stays as it was until then.
  pageReset();
}

void SetupWizard::stepBack() {
  // The new page is shown inside the showPage call that is still running, so the caller must
  // return without pushing again.
  if (state_.page > 0) --state_.page;
  showPage();
}

void SetupWizard::showPage() { pages_.showPage(*this); }

void SetupWizard::progressStep(const std::string& line) {
  // An empty progress text marks the first line, which gets 100 ms; later lines get 1000 ms.
  progressStep(line, progress_.empty() ? kFirstStepPauseMs : kStepPauseMs);
}

void SetupWizard::progressStep(const std::string& line, int pauseMs) {
  // The text only grows, so each push shows the earlier lines together with the new one.
  progress_ += line;
  pageText = progress_;
  push();
  pause(pauseMs);
}

void SetupWizard::restartProgress(const std::string& line, int pauseMs) {
  progress_.clear();
  progressStep(line, pauseMs);
}

}  // namespace setup
