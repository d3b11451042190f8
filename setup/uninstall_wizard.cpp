// QX-uninst: start-up, pages and the agent edition's removal.
#include "setup/uninstall_wizard.h"

#include "platform/files.h"
#include "setup/agent_setup.h"
#include "setup/setup_ids.h"
#include "setup/setup_wizard.h"
#include "setup/start_menu.h"
#include "setup/uninstall_entry.h"

namespace setup {

// Runs the uninstall from start-up checks to the last page. startUninstall makes the installation
// directory current, and the later "./" and ".." paths rely on that. The wizard then moves page_
// with Next and Previous, and showPage rebuilds the controls and text for page 1 (introduction), 2
// (confirmation) or 3 (removal). On page 3 the edition's remove calls back into the wizard for
// progress lines and command runs, all before showPage returns. Text and tick mark are held in
// public fields and reach the window only through push.
std::string uninstallStartupMessage(const std::string& lines) {
  return startupMessage("CANNOT CONTINUE WITH PROCEDURE.", lines, 56);
}

// The checks build on each other: the program path gives the edition, the edition gives the
// registry entry, and the entry gives the directory in which the product files are looked for. The
// edition and directory are filled in even when a later check fails.
bool startUninstall(const UninstallStartupInput& input, SetupRegistry& registry, Edition* edition,
                    std::string* installationDirectory, std::string* message) {
  *edition = editionOfProgram(input.programPath);
  *installationDirectory = readInstallLocation(registry, *edition);
  if (installationDirectory->empty() || !platform::setCurrentDirectory(*installationDirectory)) {
    *message = uninstallStartupMessage(std::string("The installation directory is not found in the registry.\n") +
                                       "The program may have been previously uninstalled.\n" +
                                       "Check the Windows registry for more information.\n");
    return false;
  }
  const char* const wrongFolder = "You cannot install from this current directory.\n";
  const char* const reExecute = "Re-execute this program from that location.\n";
  if (*edition == Edition::Server) {
    // The server edition needs this one file, while the agent edition passes with either of its
    // two programs.
    if (!platform::fileExists("./QX-svc.exe")) {
      *message = uninstallStartupMessage(std::string(wrongFolder) +
                                         "(Cannot find the \"../system/QX-svc.exe\" file.)\n" +
                                         "Change directories to the \"system\" directory.\n" + reExecute);
      return false;
    }
  } else if (!platform::fileExists("./QX-sysmsg.exe") && !platform::fileExists("./QX-fmon.exe")) {
    *message = uninstallStartupMessage(std::string(wrongFolder) + "(Cannot find the Windows Tool files.)\n" +
                                       "Change directories to \"wintools\" directory.\n" + reExecute);
    return false;
  }
  if (!input.managerOpens()) {
    *message = uninstallStartupMessage(std::string("You do not have access to the Windows Service Manager.\n") +
                                       "An \"Administrator\" login is required to install.\n" +
                                       "Login to system as \"Administrator\" before proceeding.\n");
    return false;
  }
  return true;
}

UninstallWizard::UninstallWizard(UninstallEdition& edition, SystemServices& services)
    : edition_(edition), services_(services) {}

// The map is filled directly, without telling the view; showPage then sets each of the five
// controls through enable, which brings map and window into step.
void UninstallWizard::onInit(platform::DialogView& view) {
  view_ = &view;
  enabled_ = {{IDC_UNINST_CANCEL, true}, {IDC_UNINST_PREV, true}, {IDC_UNINST_NEXT, true},
              {IDC_UNINST_FINISH, false}, {IDC_UNINST_CONFIRM, true}};
  page_ = 1;
  showPage();
  // The title last: automation that finds the window by it finds the first
  // page already shown.
  view.setText(0, kUninstallWindowTitle);
}

void UninstallWizard::onControl(int control, platform::ControlEvent event) {
  // Clicks on a disabled control are dropped here as well, so the page cannot change through a
  // button that the current page has switched off.
  if (event != platform::ControlEvent::Clicked || !enabled(control)) return;
  switch (control) {
    case IDC_UNINST_NEXT:
      // Page 1 goes to 2 and 2 to 3; a page number of 0 or below starts again at 1.
      page_ = page_ > 0 ? page_ + 1 : 1;
      showPage();
      break;
    case IDC_UNINST_PREV:
      page_ = page_ > 0 ? page_ - 1 : 1;
      showPage();
      break;
    case IDC_UNINST_CONFIRM:
      confirmation = view_->checked(IDC_UNINST_CONFIRM);
      // Next follows the tick box, so page 3 and its removal are reached only while the box is
      // ticked.
      enable(IDC_UNINST_NEXT, confirmation);
      push();
      break;
    case IDC_UNINST_CANCEL:
      end(UninstallEnd::Cancelled);
      break;
    case IDC_UNINST_FINISH:
      end(UninstallEnd::Finished);
      break;
    default:
      break;
  }
}

// Enter is the default button, Finish, and does nothing while it is disabled.
void UninstallWizard::onOk() {
  if (enabled(IDC_UNINST_FINISH)) end(UninstallEnd::Finished);
}

// Escape and the close box are Cancel, and do nothing once Cancel is
// disabled after the removal: only Finish ends the wizard then.
void UninstallWizard::onCancel() {
  if (enabled(IDC_UNINST_CANCEL)) end(UninstallEnd::Cancelled);
}

void UninstallWizard::end(UninstallEnd how) {
  // The control id given here is what runDialog returns, and main compares it with the Finish id.
  view_->endDialog(how == UninstallEnd::Finished ? IDC_UNINST_FINISH : IDC_UNINST_CANCEL);
}

// Puts the controls into a common starting state, with only Cancel enabled, from which each page
// switches on what it needs. The tick is cleared too, so coming back to page 2 asks for
// confirmation again.
void UninstallWizard::pageReset() {
  enable(IDC_UNINST_CANCEL, true);
  for (int control : {IDC_UNINST_PREV, IDC_UNINST_NEXT, IDC_UNINST_FINISH, IDC_UNINST_CONFIRM}) {
    enable(control, false);
  }
  view_->show(IDC_UNINST_CONFIRM, false);
  confirmation = false;
  pageText.clear();
  push();
}

void UninstallWizard::push() {
  view_->setText(IDC_UNINST_PAGE_TEXT, pageText);
  view_->setChecked(IDC_UNINST_CONFIRM, confirmation);
}

// Changes of state must go through here, because onControl, onOk and onCancel consult the map and
// not the window.
void UninstallWizard::enable(int control, bool on) {
  enabled_[control] = on;
  view_->enable(control, on);
}

bool UninstallWizard::enabled(int control) const {
  auto it = enabled_.find(control);
  // A control missing from the map counts as enabled.
  return it == enabled_.end() || it->second;
}

void UninstallWizard::progressStep(const std::string& line) {
  // Must be read before the line is appended, since afterwards the text is no longer empty.
  const bool first = progress_.empty();
  progress_ += line;
  pageText = progress_;
  push();
  pause(first ? kFirstStepPauseMs : kStepPauseMs);
}

// The pause is added to the waiting in runHiddenCommand: a command already ended at the first poll
// takes 500 + 200 = 700 ms, one that never ends 5000 + 200 = 5200 ms.
void UninstallWizard::runCommand(const std::string& commandLine) {
  runHiddenCommand(services_.runner, services_.clock, commandLine);
  pause(kCommandPauseMs);
}

void UninstallWizard::showPage() {
  if (page_ == 1) {
    pageReset();
    enable(IDC_UNINST_NEXT, true);
    pageText = edition_.introductionText();
  } else if (page_ == 2) {
    pageReset();
    enable(IDC_UNINST_CONFIRM, true);
    view_->show(IDC_UNINST_CONFIRM, true);
    enable(IDC_UNINST_PREV, true);
    // The parent of the installation directory is shown: for C:\Site\wintools the user is asked
    // about C:\Site.
    pageText = uninstallConfirmationText(platform::fullPath(".."));
  } else if (page_ >= 3) {
    pageReset();
    progress_.clear();
    // Nothing is undone from here on. Previous, Next and Finish stay disabled while the steps run,
    // and afterwards only Finish is enabled.
    edition_.remove(*this);
    pageText = uninstallCompletionText();
    enable(IDC_UNINST_CANCEL, false);
    enable(IDC_UNINST_FINISH, true);
  }
  // Sends the text chosen above to the window; pageReset had pushed an empty one.
  push();
}

std::string AgentUninstall::introductionText() const {
  return std::string("Vormetta Windows Agent - Uninstall Program.\n\n") +
         "This program will uninstall the Vormetta Syslog Message Service from this system, including "
         "registry keys and services, and other Vormetta agent components.\n\n" +
         "This program WILL NOT remove any files from this system. After it has finished, delete all "
         "files from the Vormetta root directory, such as by dragging it to the Windows Recycle Bin.";
}

// Services are stopped before they are removed, and command results are not looked at, so one
// failing step does not hold up the rest.
void AgentUninstall::remove(UninstallWizard& w) {
  SystemServices& s = w.services();
  w.progressStep("Stopping Vormetta Service...\n");
  w.runCommand(".\\QX-sysmsg.exe -stop");
  if (platform::fileExists("./QX-tsend.exe")) w.runCommand(".\\QX-tsend.exe -stop");

  w.progressStep("Removing Registry Keys...\n");
  // Once the entry is gone, another start of this program ends in startUninstall with the "not
  // found in the registry" message.
  deleteUninstallEntry(s.registry, Edition::Agent);

  w.progressStep("Removing Windows Service...\n");
  // QX-fmon has no stop command of its own here: its removal stops it.
  for (const char* program : {"QX-sysmsg", "QX-tsend", "QX-fmon"}) {
    // The check lets the same list serve installations that hold only some of the three programs.
    if (platform::fileExists(std::string("./") + program + ".exe")) {
      w.runCommand(std::string(".\\") + program + ".exe -remove");
    }
  }

  w.progressStep("Removing Start Menu Items...\n");
  deleteStartMenuFolder(s.shell, kAgentStartMenuFolder);

  w.progressStep("Finishing Uninstall Process...\n");
}

std::string uninstallConfirmationText(const std::string& siteRoot) {
  return std::string("Confirm: Uninstall Vormetta Components:\n\n") +
         "Inspect the pathname below and continue ONLY if this is the site that you wish to remove:\n\n" +
         siteRoot + "\n\n" + "Tick the checkbox below, and then click \"Next\" in order to finish the uninstall process.";
}

std::string uninstallCompletionText() {
  return std::string("Uninstall Process Complete:\n\n") +
         "All registry service keys and the service manager entry for this Vormetta installation have been "
         "removed. Remove the remaining components and files by dragging the root Vormetta folder to the "
         "Windows Recycle Bin.\n\n" +
         "Thanks for using the Vormetta Framework!\n\n";
}

void startUserProgram(CommandRunner& runner) {
  // The relative path works because the installation directory is still the current one.
  if (platform::fileExists("./QX-UNINST.bat")) startCommand(runner, ".\\QX-UNINST.bat", CommandRunner::Window::Hidden);
}

}  // namespace setup
