// QXConfig's start-up and dialog controller.
#include "config-tool/qxconfig.h"

#include <cstdio>

#include "common/dotted.h"
#include "common/line_reader.h"
#include "common/service_identity.h"
#include "common/system_error_text.h"
#include "common/text.h"
#include "config-tool/message_boxes.h"
#include "config-tool/resource.h"
#include "platform/files.h"
#include "platform/stdio_file.h"

namespace configtool {

// Checks the installation at start-up, then drives the dialog: address changes, Notepad edits,
// service control and document viewing. A change is written to a working copy, which handOver
// passes to the agent; the address shown is read from the live file. One timer does two jobs, told
// apart by step_: 0 means Notepad is being polled, 1 and up that the progress bar is advancing.
// reset() returns the controls to idle and reads address and service state afresh, which is how a
// cancelled edit and a finished progress display end. onInit must run first, since it sets the
// view_ that the other methods use.
const char* const kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vormetta Syslog Message Service";
const char* const kBoxCaption = "QXConfig";

namespace {

// The address box takes at most this many characters.
constexpr std::size_t kAddressMax = 100;
// The progress display: steps 1 to 11, the bar at ten per step.
constexpr int kLastStep = 11;
constexpr int kCompletePauseMs = 1000;

const char kUploading[] = "Uploading Changes To Agent. Wait...";
const char kPdfReaderKey[] = "acrobat\\shell\\open\\command";
const char kDefaultPdfReader[] = "AcroRd32.exe";
// The programs started for the user name their files relative to the
// install folder, the working folder.
const char kNotepad[] = "notepad.exe";
// Must name the same file as HandoverFiles::workingCopy for the folder ".", because the controller
// watches that file while Notepad edits this one.
const char kWorkingCopyArgument[] = ".\\QX-sysmsg.cnf_tmp";
const char kAgentLogArgument[] = ".\\QX-sysmsg.log";

const std::string& agentServiceName() { return common::agentServiceIdentity().serviceName; }

// "QX-sysmsg.cnf" beside the agent, for the boxes that name it.
std::string cannotContinueContact() { return supportContactOfFile("./QX-sysmsg.cnf"); }

}  // namespace

// The folder change comes first because the file checks after it, and the contact shown in the
// boxes, use paths relative to the working folder.
bool startUp(ToolSystem& system, platform::ServiceManager& services, const ShowBox& showBox) {
  auto fail = [&](std::vector<std::string> lines) {
    showBox(cannotContinueBoxText(lines, cannotContinueContact()));
    return false;
  };
  std::string folder = system.localMachineString(kUninstallKey, "InstallLocation");
  // A missing registry value arrives here as an empty path; there is no separate test for it, so
  // this one call decides for both cases.
  if (!system.setCurrentDirectory(folder)) {
    return fail({"The installation directory is not found in the registry.\n",
                 "The program may have been previously uninstalled.\n",
                 "Check the Windows registry for more information.\n"});
  }
  if (!system.fileExists("./QX-sysmsg.cnf")) {
    return fail({"You cannot install from this current directory.\n",
                 "(Cannot find the \"../system/QX-sysmsg.cnf\" file.)\n",
                 "Installation is corrupt. Re-install the software.\n", "Re-execute this program when finished.\n"});
  }
  if (!system.fileExists("./QX-sysmsg.exe")) {
    return fail({"You cannot install from this current directory.\n", "(Cannot find the \"QX-sysmsg.exe\" file.)\n",
                 "Installation is corrupt. Re-install the software.\n", "Re-execute this program when finished.\n"});
  }
  // Only a probe for access: the temporary handle is released at once, and the controller opens
  // its own when it needs one.
  if (!platform::openScopedManager(services)) {
    return fail({"You do not have access to the Windows Service Manager.\n",
                 "An \"Administrator\" login is required to install.\n",
                 "Login to system as \"Administrator\" before proceeding.\n"});
  }
  if (!system.startSockets()) {
    showBox("Windows sockets initialization failed.");
    return false;
  }
  return true;
}

// --- message boxes -----------------------------------------------------------

std::string QXConfigController::contact() { return supportContactOfFile(c_.files.config); }

void QXConfigController::box(const std::string& text) { view_->messageBox(text, kBoxCaption); }

void QXConfigController::noticeBox(const std::string& text, const std::string& hint) {
  box(noticeBoxText(text, hint, contact()));
}

void QXConfigController::errorBox(const std::string& text) { box(errorBoxText(text, contact())); }

// --- state -------------------------------------------------------------------

bool QXConfigController::serviceRunning() {
  platform::ServiceManager& sm = c_.services;
  platform::ScopedServiceHandle manager = platform::openScopedManager(sm);
  // A service manager that cannot be opened counts as "not running", which leaves Start enabled
  // and the configuration controls disabled.
  if (!manager) return false;
  platform::ScopedServiceHandle service = platform::openScopedService(sm, manager, agentServiceName());
  platform::ServiceStatus status;
  // The order matters: the query needs a valid handle, and status is read only after the query
  // succeeded. A service that is still starting or stopping counts as not running.
  return service && sm.queryStatus(service.get(), &status) && status.state == platform::ServiceState::Running;
}

// Addresses and the configuration can be changed only while the agent runs.
void QXConfigController::setButtonsByServiceState() {
  // Asked once, so that the four controls agree with each other even if the service changes state
  // meanwhile.
  bool running = serviceRunning();
  view_->enable(IDC_START, !running);
  view_->enable(IDC_STOP, running);
  view_->enable(IDC_EDIT_CONFIG, running);
  view_->enable(IDC_ADDRESS, running);
}

// The second word of the first line whose first word is DestinationAddress.
std::string QXConfigController::currentAddress() {
  platform::StdioFile in(c_.files.config, "rb");
  if (!in) {
    errorBox("Cannot open configuration file. Check permissions.");
    return "Error";
  }
  common::LineRules rules;
  std::string line;
  // Stays "Error" when no line names the directive; a directive without a value gives an empty
  // text instead.
  std::string address = "Error";
  while (common::readLine(in.get(), rules, &line) == common::LineResult::Line) {
    std::vector<std::string> words;
    std::string word;
    for (char ch : line + " ") {
      if (common::isWhiteSpace(ch, false)) {
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (words.size() == 2) break;
      } else {
        word.push_back(ch);
      }
    }
    if (!words.empty() && common::equalsNoCase(words[0], "DestinationAddress")) {
      address = words.size() > 1 ? words[1] : std::string();
      break;
    }
  }
  return address;
}

// Drops a typed address in favour of the one in the live file. The timer and step_ are left alone,
// so a caller that ends a poll or a progress display must stop those itself.
void QXConfigController::reset() {
  editing_ = false;
  view_->setText(IDC_ADDRESS, currentAddress());
  view_->enable(IDC_APPLY, false);
  view_->show(IDC_APPLY_HINT, false);
  view_->show(IDC_CANCEL_EDIT, false);
  view_->show(IDC_PROGRESS, false);
  view_->show(IDC_PROGRESS_TEXT, false);
  view_->setText(IDC_PROGRESS_TEXT, "");
  // Comes after editing_ is cleared and gives back the Edit button that beginEditing or
  // startProgress disabled, if the agent is running.
  setButtonsByServiceState();
}

void QXConfigController::onInit(platform::DialogView& view) {
  // Set before anything else: currentAddress may have to show an error box, and that goes through
  // view_.
  view_ = &view;
  view.setTextLimit(IDC_ADDRESS, kAddressMax);
  view.setProgressRange(IDC_PROGRESS, 0, 100);
  view.setText(IDC_ADDRESS, currentAddress());
  view.enable(IDC_APPLY, false);
  view.show(IDC_APPLY_HINT, false);
  view.show(IDC_CANCEL_EDIT, false);
  view.show(IDC_PROGRESS, false);
  view.show(IDC_PROGRESS_TEXT, false);
  setButtonsByServiceState();
  // The focus starts on "Close": a focus in the address box would start an edit.
  view.setFocus(IDC_CLOSE);
}

void QXConfigController::onControl(int control, platform::ControlEvent event) {
  if (event == platform::ControlEvent::FocusGained) {
    // Without the editing_ test, returning to the address box in the middle of an edit would clear
    // what was typed so far.
    if (control == IDC_ADDRESS && !editing_) beginEditing();
    return;
  }
  if (event != platform::ControlEvent::Clicked) return;
  switch (control) {
    case IDC_APPLY:
      apply();
      break;
    case IDC_CANCEL_EDIT:
      reset();
      break;
    case IDC_EDIT_CONFIG:
      editConfiguration();
      break;
    case IDC_VIEW_HELP:
      reset();
      openPdf(".\\WT-CONFIG.pdf");
      break;
    case IDC_VIEW_MANUAL:
      reset();
      openPdf(".\\WT-MANUAL.pdf");
      break;
    case IDC_DATASHEET:
      // No reset here, unlike the two cases above, so a begun address edit survives opening this
      // document.
      openPdf(".\\WT-ABOUT.pdf");
      break;
    case IDC_VIEW_LOG: {
      reset();
      platform::ProcessRunner::Handle log = c_.processes.start({kNotepad, kAgentLogArgument});
      // Nothing waits for this Notepad, so its handle is given back at once; only the Notepad of
      // an edit is kept in notepad_.
      c_.processes.close(log);
      break;
    }
    case IDC_START:
      controlService(true);
      break;
    case IDC_STOP:
      controlService(false);
      break;
    case IDC_CLOSE:
      close();
      break;
    default:
      break;
  }
}

void QXConfigController::beginEditing() {
  editing_ = true;
  view_->setText(IDC_ADDRESS, "");
  view_->enable(IDC_APPLY, true);
  view_->show(IDC_APPLY_HINT, true);
  view_->show(IDC_CANCEL_EDIT, true);
  // Both kinds of change write the same working copy, so the whole-file edit is closed off while
  // an address is being typed.
  view_->enable(IDC_EDIT_CONFIG, false);
}

// --- Apply -------------------------------------------------------------------

void QXConfigController::apply() {
  const std::string address = view_->text(IDC_ADDRESS, kAddressMax);
  // handOver may hold this call for up to ten seconds, so the controls that could start another
  // change or stop the agent are disabled first.
  for (int id : {IDC_APPLY, IDC_ADDRESS, IDC_EDIT_CONFIG, IDC_START, IDC_STOP}) view_->enable(id, false);
  view_->show(IDC_CANCEL_EDIT, false);
  view_->show(IDC_APPLY_HINT, false);

  // Stricter than the validator, which also takes a host name as the destination; a host name has
  // to be entered through the Notepad edit.
  if (!common::isStrictDottedQuad(address)) {
    editing_ = false;
    noticeBox("Invalid IP Address Specified.", "Address should be in N.N.N.N type format.");
    reset();
    return;
  }
  CopyResult copied = copyLines(c_.files.config, c_.files.workingCopy, false, [&](const std::string& line) {
    return common::startsWithNoCase(line, "DestinationAddress") ? "DestinationAddress " + address : line;
  });
  if (copied != CopyResult::Copied) {
    // A failed copy may have left part of a file behind.
    c_.fileSystem.remove(c_.files.workingCopy);
    errorBox(copied == CopyResult::CannotRead ? "Anomalous. Cannot open \"./QX-sysmsg.cnf\" file."
                                              : "Anomalous. Cannot open \"./QX-sysmsg.cnf_tmp\" file.");
    reset();
    return;
  }
  HandoverResult result = handOver(c_.files, c_.fileSystem, c_.clock, [this](const std::string& t) { box(t); },
                                   contact());
  if (result != HandoverResult::HandedOver) {
    // Refused, not taken or not written: its box has been shown, and the
    // progress display would report an upload that did not happen.
    reset();
    return;
  }
  // Shows what the live file holds now, not what was typed; the reset at the end of the progress
  // display reads it once more.
  view_->setText(IDC_ADDRESS, currentAddress());
  startProgress(kUploading);
}

// --- Edit > ------------------------------------------------------------------

void QXConfigController::editConfiguration() {
  reset();
  view_->startTimer(kTimerId, kTimerMs);
  for (int id : {IDC_ADDRESS, IDC_EDIT_CONFIG, IDC_START, IDC_STOP}) view_->enable(id, false);

  CopyResult copied = copyLines(c_.files.config, c_.files.workingCopy, true);
  if (copied != CopyResult::Copied) {
    // Stopped before the box opens, because timer messages still arrive while a modal box is up,
    // and a tick with no Notepad would be taken for a finished edit.
    view_->stopTimer(kTimerId);
    c_.fileSystem.remove(c_.files.workingCopy);
    Verdict v = Verdict::refuse(copied == CopyResult::CannotRead ? "Cannot Open Source File For Reading."
                                                                  : "Cannot Open Target File For Writing.",
                                "Check permissions.");
    box(validatorBoxText(v, contact()));
    reset();
    return;
  }
  platform::FileStatus status;
  platform::fileStatus(c_.files.workingCopy, &status);
  // Size and time are taken after the tool's own copy and before Notepad starts, so that a later
  // difference comes from the edit and not from the copy.
  notepadSize_ = status.size;
  notepadTime_ = status.modifyTime;
  notepad_ = c_.processes.start({kNotepad, kWorkingCopyArgument});
  if (!notepad_) {
    // Nothing to wait for: say so rather than leave the edit silently.
    view_->stopTimer(kTimerId);
    c_.fileSystem.remove(c_.files.workingCopy);
    errorBox("Cannot start \"notepad.exe .\\QX-sysmsg.cnf_tmp\".\n" +
             common::systemErrorText(c_.processes.lastError()));
    reset();
  }
}

void QXConfigController::onTimer(int id) {
  if (id != kTimerId) return;
  // step_ must be back at 0 before a Notepad edit starts, or its ticks would advance the progress
  // bar instead of polling.
  if (step_ == 0) {
    notepadTick();
  } else {
    progressTick();
  }
}

void QXConfigController::notepadTick() {
  if (notepad_ && c_.processes.running(notepad_)) return;
  c_.processes.close(notepad_);
  notepad_ = 0;
  // Stopped before the boxes below can open, so that no further tick handles the same finished
  // edit again.
  view_->stopTimer(kTimerId);
  reset();

  platform::FileStatus status;
  bool exists = platform::fileStatus(c_.files.workingCopy, &status);
  // Both values are needed: changing port 514 to 1514 alters the size, but 514 to 515 leaves it
  // equal and shows only in the time. This comparison must come before validate, which rewrites
  // the file.
  if (!exists || (status.size == notepadSize_ && status.modifyTime == notepadTime_)) {
    removeWorkFiles(c_.files, c_.fileSystem);  // nothing changed
    return;
  }
  // Checked here, although handOver validates again, so that a refused edit shows its box without
  // the progress display ever appearing.
  Verdict verdict = c_.fileSystem.validate(c_.files.workingCopy);
  if (!verdict.accepted) {
    box(validatorBoxText(verdict, contact()));
    removeWorkFiles(c_.files, c_.fileSystem);
    return;
  }
  // Here the display starts before the hand-over, so a failure has to take it down again; apply()
  // starts it only after success.
  startProgress(kUploading);
  HandoverResult result = handOver(c_.files, c_.fileSystem, c_.clock, [this](const std::string& t) { box(t); },
                                   contact());
  if (result != HandoverResult::HandedOver) stopProgressAfterFailure();
}

// --- progress display --------------------------------------------------------

void QXConfigController::startProgress(const std::string& text) {
  // From here on onTimer sends its ticks to progressTick.
  step_ = 1;
  view_->startTimer(kTimerId, kTimerMs);
  for (int id : {IDC_APPLY, IDC_ADDRESS, IDC_EDIT_CONFIG}) view_->enable(id, false);
  view_->setProgressPosition(IDC_PROGRESS, 10);
  view_->show(IDC_PROGRESS, true);
  view_->setText(IDC_PROGRESS_TEXT, text);
  view_->show(IDC_PROGRESS_TEXT, true);
}

void QXConfigController::progressTick() {
  // The first tick has old 1 and moves the bar to 20, the ninth has old 9 and reaches 100, and the
  // tenth makes step_ 11 and completes. At 200 ms a tick that is about two seconds; the bar
  // follows the clock, not the agent.
  int old = step_++;
  if (step_ < kLastStep) {
    view_->setProgressPosition(IDC_PROGRESS, old * 10 + 10);
    return;
  }
  view_->setProgressPosition(IDC_PROGRESS, 100);
  view_->setText(IDC_PROGRESS_TEXT, "Operation Complete.");
  // Keeps the closing text up for a second before reset() hides it; the dialog handles no input
  // meanwhile.
  c_.clock.sleepMs(kCompletePauseMs);
  view_->stopTimer(kTimerId);
  reset();
  step_ = 0;
}

void QXConfigController::stopProgressAfterFailure() {
  view_->stopTimer(kTimerId);
  step_ = 0;
  reset();
}

// --- Start and Stop ----------------------------------------------------------

void QXConfigController::controlService(bool start) {
  // Both are disabled so that a second click cannot send another request; reset() enables the
  // right one after a failure or at the end of the progress display.
  view_->enable(IDC_START, false);
  view_->enable(IDC_STOP, false);
  platform::ServiceManager& sm = c_.services;
  auto failed = [&](const char* what) {
    // Read first, before building the box reads the configuration file and could replace the error
    // code.
    unsigned long code = sm.lastError();
    noticeBox(std::string(what) + "\n" + common::systemErrorText(code, sm.errorDescription(code)) + "\n",
              "Check \"QX-sysmsg.exe\" process with Windows Task Manager.");
    reset();
  };
  platform::ScopedServiceHandle manager = platform::openScopedManager(sm);
  if (!manager) return failed("ERROR: Open SCManager Failed!");
  // Declared after manager, so it is destroyed, and its handle released, before the manager's.
  platform::ScopedServiceHandle service = platform::openScopedService(sm, manager, agentServiceName());
  if (!service) return failed("ERROR: Open Service Failed!");
  platform::ServiceStatus status;
  // Success means that the request was accepted; Windows may still be starting or stopping the
  // service. The state itself is read by reset() when the progress display ends.
  bool ok = start ? sm.startService(service.get()) : sm.stopService(service.get(), &status);
  if (!ok) {
    failed(start ? "ERROR: Start Service Failed." : "ERROR: Stop Service Failed.");
  } else {
    startProgress(start ? "Starting Vormetta Message Service. Wait..." : "Stopping Vormetta Message Service. Wait...");
  }
}

// --- View buttons ------------------------------------------------------------

void QXConfigController::openPdf(const std::string& document) {
  std::string command;
  if (!c_.system.classesRootDefault(kPdfReaderKey, &command)) command = kDefaultPdfReader;
  // The command is the value up to its first white space outside double quotes.
  std::string cut;
  bool quoted = false;
  for (char ch : command) {
    // Quotes are kept in cut and removed afterwards. From "C:\Program Files\R\r.exe" "%1", with
    // its quotes, the blank inside the first pair is kept and the one after it ends the command,
    // leaving C:\Program Files\R\r.exe.
    if (ch == '"') quoted = !quoted;
    if (!quoted && (ch == ' ' || ch == '\t')) break;
    cut.push_back(ch);
  }
  std::string program;
  for (char ch : cut) {
    if (ch != '"') program.push_back(ch);
  }
  // Only this copy, used for the existence test, gets forward slashes; the program is started
  // under its original spelling.
  std::string tested = program;
  for (char& ch : tested) {
    if (ch == '\\') ch = '/';
  }
  if (!c_.system.fileExists(tested)) {
    errorBox("Cannot Find Acrobat Reader. Cannot Open PDF File On This System.");
    return;
  }
  platform::ProcessRunner::Handle reader = c_.processes.start({program, document});
  c_.processes.close(reader);
}

void QXConfigController::close() {
  // Stopped first so that no tick works on the files removed next. An edit still open in Notepad
  // is abandoned: its end is no longer noticed and its working copy goes.
  view_->stopTimer(kTimerId);
  removeWorkFiles(c_.files, c_.fileSystem);
  view_->endDialog(0);
}

}  // namespace configtool
