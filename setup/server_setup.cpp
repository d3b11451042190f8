// The server edition's pages and installation.
#include "setup/server_setup.h"

#include "common/text.h"
#include "platform/files.h"
#include "setup/agent_setup.h"
#include "setup/server_choices.h"
#include "setup/server_files.h"
#include "setup/server_ports.h"
#include "setup/setup_ids.h"
#include "setup/start_menu.h"
#include "setup/uninstall_entry.h"
#include "setup/web_server.h"

namespace setup {

namespace {

// Turns the wizard's page number into a page of the server edition. showPage picks a page
// function, which fills the wizard's bound values and switches its controls, and a closing push
// puts them on screen. A choice made on one page is read from its control at the start of the next
// page and kept in the shared SetupState. A page that refuses to go on steps the wizard back,
// which shows another page from inside the call, and returns false. The last page calls
// runServerInstallation, which needs the port, host name and root already in the state and stops
// at the first step that reports an error.
constexpr int kPortEntryMax = 255;
constexpr int kChoicePauseMs = 1000;

void runCommand(SetupWizard& w, const std::string& commandLine) {
  runHiddenCommand(w.services().runner, w.services().clock, commandLine);
}

// A hidden command run followed by the pause every install, uninstall and
// stop command has.
void runPausedCommand(SetupWizard& w, const std::string& commandLine) {
  runCommand(w, commandLine);
  w.pause(kCommandPauseMs);
}

// Relative to the working directory, which startSetup has made the folder that holds
// QX-install.exe. The other relative paths in the installation steps rest on the same setting.
const char kApache[] = "../apache/QX-apache.exe";

// Next stays disabled after the reset; ticking the box makes SetupWizard::onControl enable it. The
// note is armed on each visit, so going back to this page makes a Vista-class system show it
// again.
void welcomePage(SetupWizard& w, bool international) {
  w.pageReset();
  w.enable(IDC_SETUP_AGREE, true);
  w.show(IDC_SETUP_AGREE, true);
  w.pageText = serverWelcomeText(international);
  w.state().notePending = true;
}

// The syslog port check and the Vista note that open page 2 of both
// variants. False when one of them took the page.
bool syslogCheckAndNote(SetupWizard& w) {
  // An empty message means that the check passed. It runs on each arrival at page 2, so also on
  // the second one after the note.
  std::string message = syslogPortCheck(w.services().ports);
  if (!message.empty()) {
    w.pageReset();
    w.view().messageBox(message, kSetupProgramName);
    // From page 2 this leads to the welcome page, so the user has to agree again before the next
    // try.
    w.stepBack();
    return false;
  }
  SetupState& s = w.state();
  if (s.vista && s.notePending) {
    w.pageReset();
    w.enable(IDC_SETUP_PREV, true);
    w.enable(IDC_SETUP_NEXT, true);
    w.pageText = vistaNoteText();
    // Cleared so that the second arrival at page 2 gets past this block; otherwise Next would show
    // the note again and again.
    s.notePending = false;
    // The next Next > comes to this page again, now without the note.
    --s.page;
    // Pushed here because showPage leaves out its own push when this function returns false.
    w.push();
    return false;
  }
  return true;
}

void encodingPage(SetupWizard& w) {
  w.pageReset();
  w.enable(IDC_SETUP_PREV, true);
  w.enable(IDC_SETUP_NEXT, true);
  w.enable(IDC_SETUP_ENCODING, true);
  // The entry is selected by its name, not its position. encodingIndex is used as a subscript
  // without a check, so it must be a valid entry of kEncodingNames.
  w.view().selectListItem(IDC_SETUP_ENCODING, kEncodingNames[w.state().encodingIndex]);
  w.show(IDC_SETUP_ENCODING, true);
  w.labelText = "Select Default Language Encoding:";
  w.pageText = serverEncodingText();
}

void languagePage(SetupWizard& w) {
  w.pageReset();
  // Reads the choice made on the encoding page. Reading after pageReset works for a list, because
  // the reset disables and hides it but leaves its selection alone.
  const std::string encoding = w.view().selectedListItem(IDC_SETUP_ENCODING);
  w.pageText = "Using " + encoding + " Message Encoding...\n";
  // The interim text needs its own push: the one at the end of showPage comes after the pause,
  // when pageText already holds the final text.
  w.push();
  recordEncodingChoice(w.state(), encoding);
  w.pause(kChoicePauseMs);
  w.enable(IDC_SETUP_PREV, true);
  w.enable(IDC_SETUP_NEXT, true);
  w.enable(IDC_SETUP_LANGUAGE, true);
  // The default is asked for after recordEncodingChoice, so it is worked out from a state that
  // already holds the new encoding.
  w.view().selectListItem(IDC_SETUP_LANGUAGE, kLanguageNames[defaultLanguageEntry(w.state())]);
  w.show(IDC_SETUP_LANGUAGE, true);
  w.labelText = "Select Menu And Button Language:";
  w.pageText = serverLanguageText();
}

// The domestic variant comes here straight from page 2, the international one from page 4 through
// languageChoiceAndPortPage.
void portProposal(SetupWizard& w) {
  w.pageReset();
  w.pageText = "Checking For Available HTTP Service Ports...";
  w.push();
  w.pause(kChoicePauseMs);
  w.enable(IDC_SETUP_PREV, true);
  w.enable(IDC_SETUP_NEXT, true);
  w.entryText = proposedHttpPort(w.services().ports);
  // Showing the field is enough, since pageReset hides it but does not disable it. The proposal
  // reaches the field with the closing push of showPage.
  w.show(IDC_SETUP_ENTRY, true);
  w.labelText = "Enter HTTP Service Port:";
  w.pageText = serverApacheText();
}

void languageChoiceAndPortPage(SetupWizard& w) {
  w.pageReset();
  const std::string language = w.view().selectedListItem(IDC_SETUP_LANGUAGE);
  w.pageText = "Using " + language + " Menu And Tab Button Language...\n";
  w.push();
  // Recorded before portProposal, whose reset replaces the text of this interim page.
  recordLanguageChoice(w.state(), language);
  w.pause(kChoicePauseMs);
  portProposal(w);
}

// False when the port was refused and the page stepped back.
bool portVerificationPage(SetupWizard& w) {
  // Must come before pageReset, which empties entryText and pushes the empty text into the field,
  // so that the typed port would be lost.
  const std::string typed = w.readEntry(kPortEntryMax);
  w.pageReset();
  w.pageText = "Verifying Selected HTTP Service Port...";
  w.push();
  w.pause(kVerifyPauseMs);
  if (!httpPortAccepted(w.services().ports, typed)) {
    w.errorBox(std::string("ERROR: Invalid Port Number. Cannot use this port.\n") +
               "Select a different port number before continuing.\n" +
               "No further action can be taken at this time.\n");
    // Shows the port page again, where portProposal fills the field with a new proposal instead of
    // the refused text. errorBox has already reset the page.
    w.stepBack();
    return false;
  }
  // Converted only once httpPortAccepted has taken the text. The web server configuration and the
  // server's URL both use this number.
  w.state().httpPort = common::toInt(typed);
  w.enable(IDC_SETUP_NEXT, true);
  w.enable(IDC_SETUP_PREV, true);
  w.pageText = serverReadyText();
  return true;
}

// False when a step failed and the page stepped back.
bool installationPage(SetupWizard& w) {
  std::string error = runServerInstallation(w);
  if (!error.empty()) {
    w.errorBox(error);
    w.stepBack();
    return false;
  }
  w.pageText = serverCompletionText(w.state().serverUrl);
  // With Exit disabled, Escape and the close box do nothing either, because onCancel asks for the
  // same control. Prev and Next are still disabled from the reset in runServerInstallation, which
  // leaves Finish as the way out.
  w.enable(IDC_SETUP_EXIT, false);
  w.enable(IDC_SETUP_FINISH, true);
  return true;
}

}  // namespace

// The variant is not stored: showPage asks for the file anew on each call, so the file has to stay
// in place while the wizard runs or the page numbers shift.
bool internationalServer() { return platform::fileExists(kCharsetFile); }

// Domestic pages are 1 welcome, 2 port, 3 verification and 4 installation. The international
// variant puts encoding at 2 and language at 3, which moves the port to 4, verification to 5 and
// installation to 6. With portPage 2, page 3 equals portPage + 1 and is verified; with portPage 4,
// page 3 is caught earlier as the language page.
void ServerSetupPages::showPage(SetupWizard& w) {
  const int page = w.state().page;
  const bool international = internationalServer();
  // The page numbers of the port entry, its verification and the
  // installation in this variant.
  const int portPage = international ? 4 : 2;
  bool shown = true;
  if (page == 1) {
    welcomePage(w, international);
  } else if (page == 2) {
    shown = syslogCheckAndNote(w);
    if (shown) {
      if (international) {
        encodingPage(w);
      } else {
        portProposal(w);
      }
    }
  } else if (international && page == 3) {
    languagePage(w);
  } else if (international && page == 4) {
    languageChoiceAndPortPage(w);
  } else if (page == portPage + 1) {
    shown = portVerificationPage(w);
  } else if (page > portPage + 1) {
    shown = installationPage(w);
  }
  // A page that stepped back or showed the note has pushed already.
  if (shown) w.push();
}

std::string serverUrl(const std::string& hostName, int port) {
  return "http://" + hostName + ":" + std::to_string(port) + "/\n\n";
}

std::string runServerInstallation(SetupWizard& w) {
  SystemServices& services = w.services();
  SetupState& s = w.state();
  // Looked up once for all steps. A program that is absent has its commands left out, and the
  // installation goes on without an error.
  const bool svc = platform::fileExists("./QX-svc.exe");
  const bool apache = platform::fileExists(kApache);
  w.pageReset();
  // Without this, a second attempt after a failed one would append its lines to the old progress
  // text.
  w.beginProgress();

  w.progressStep("Updating Configuration Files...\n", kStepPauseMs);
  updateServerConfiguration(s);
  if (platform::fileExists("../config/$install/paths.cnf")) {
    copyWholeFile("../config/$install/paths.cnf", "../config/paths.cnf");
  }

  w.progressStep("Configuring Windows Service Manager...\n", kFirstStepPauseMs);
  // The service is stopped before it is registered again and started further down.
  if (svc) runPausedCommand(w, ".\\QX-svc.exe -stop");

  if (s.vista) {
    w.progressStep("Installing Windows OS Specific Files...\n", kStepPauseMs);
    if (!platform::fileExists("../config/$install/sched.cnf")) {
      // Either copy error ends the installation with its own text, since on these systems the
      // schedule is what starts the web server.
      switch (copyWholeFile("../config/$install/sched.vista", "../config/sched.cnf")) {
        case CopyResult::SourceNotOpened:
          return "Cannot open ../config/$install/sched.vista file.";
        case CopyResult::TargetNotWritten:
          return "Cannot open ../config/sched.cnf for writing.";
        case CopyResult::Done:
          break;
      }
    }
    platform::removeFile("../config/sched.vista");
  }

  w.progressStep("Configuring Apache HTTP Server...\n", kStepPauseMs);
  // The port comes from portVerificationPage, the root and host name from startSetup.
  std::string error = configureWebServer(TemplateValues{s.installationRoot, s.httpPort, s.hostName}, services.ports);
  // Steps already done are not undone: the service stays stopped and the copied files stay in
  // place.
  if (!error.empty()) return error;

  w.progressStep("Installing Vormetta Framework Service...\n", kStepPauseMs);
  if (svc) runPausedCommand(w, ".\\QX-svc.exe -install");

  // The copy under ../system decides whether the step is announced, the one in the working
  // directory whether the command is run.
  if (platform::fileExists("../system/QX-systrap.exe")) {
    w.progressStep("Installing Vormetta SNMP Trap Service...\n", kStepPauseMs);
    if (platform::fileExists("./QX-systrap.exe")) runPausedCommand(w, ".\\QX-systrap.exe -install");
  }

  if (platform::fileExists("QX-sysmsg.cnf-inst")) {
    w.progressStep("Installing Windows Agent Configuration...\n", kStepPauseMs);
    // The rename replaces the present configuration in one step.
    platform::renameFile("QX-sysmsg.cnf-inst", "QX-sysmsg.cnf");
  }
  platform::removeFile("QX-sysmsg.vista");
  platform::removeFile("QX-sysmsg.cnf-inst");
  // Unlike QX-sysmsg.cnf above, a QX-tsend.cnf that is already there is kept. The shipped file is
  // used only when there is none, and the line after this block deletes it if it was not needed.
  if (!platform::fileExists("QX-tsend.cnf") && platform::fileExists("QX-tsend.cnf-inst")) {
    platform::renameFile("QX-tsend.cnf-inst", "QX-tsend.cnf");
  }
  platform::removeFile("QX-tsend.cnf-inst");
  platform::removeFile("QX-tsend.vista");

  if (platform::fileExists("../system/QX-sysmsg.exe")) {
    w.progressStep("Installing Vormetta WTS Service...\n", kStepPauseMs);
    for (const char* program : {"QX-sysmsg", "QX-fmon", "QX-tsend"}) {
      if (platform::fileExists(std::string("./") + program + ".exe")) {
        runPausedCommand(w, std::string(".\\") + program + ".exe -install");
      }
    }
  }

  // On a Vista-class system the schedule starts the web server instead of
  // its service.
  if (!s.vista && apache) {
    // Apache refuses to install a service name that already exists, so an earlier registration is
    // removed first. On a first installation there is nothing to remove, and the outcome of the
    // command is not looked at.
    runPausedCommand(w, "..\\apache\\QX-apache.exe -k uninstall -n \"Vormetta Apache\"");
    runPausedCommand(w, "..\\apache\\QX-apache.exe -k install   -n \"Vormetta Apache\"");
  }

  w.progressStep("Adding Uninstall Program...\n", kStepPauseMs);
  const std::string workingDirectory = platform::currentDirectory();
  // Kept in the state because the uninstall entry and the Start menu link must both point to this
  // program.
  s.uninstallerPath = workingDirectory + platform::pathSeparator() + "QX-uninst.exe";
  writeUninstallEntry(services.registry, Edition::Server, s.uninstallerPath, workingDirectory);

  w.progressStep("Configuring Desktop Shortcut...\n", kStepPauseMs);
  // Stored as well as passed on, because installationPage takes the address for the completion
  // text from the state.
  s.serverUrl = serverUrl(s.hostName, s.httpPort);
  makeServerShortcuts(services.shell, s.installationRoot, s.uninstallerPath, s.serverUrl);

  w.progressStep("Starting Vormetta Framework Service...\n", kStepPauseMs);
  // QX-svc takes precedence: when it is present, Apache is not started directly. Without it Apache
  // is started as a service, except on a Vista-class system, where this step starts nothing.
  if (svc) {
    runCommand(w, ".\\QX-svc.exe -mode auto");
    runCommand(w, ".\\QX-svc.exe -start");
  } else if (apache && !s.vista) {
    runPausedCommand(w, "..\\apache\\QX-apache.exe -k start -n \"Vormetta Apache\"");
  }

  const std::string userProgram = std::string("./") + kUserProgram;
  if (platform::fileExists(userProgram)) {
    // Clears the earlier lines, so that the user program's progress begins on an empty page.
    w.restartProgress(std::string("Running ") + kUserProgram + " User Program...\n", kStepPauseMs);
    runCommand(w, std::string(".\\") + kUserProgram);
    w.progressStep(std::string(kUserProgram) + " Program Complete...\n", kStepPauseMs);
  }

  w.progressStep("Finishing Installation Process...\n", kStepPauseMs);
  return std::string();
}

std::string serverWelcomeText(bool international) {
  return std::string("Vormetta Server Installer Program:\n\n") +
         "This program will install and configure the Vormetta Server on this system. "
         "The Vormetta LICENSE can be viewed by clicking the \"View License\" button below. "
         "If you agree to the terms of this license, tick the checkbox below to continue.\n\n" +
         (international ? "Vormetta Server, (International Version)\n" : "Vormetta Server (USA Domestic Version.)\n");
}

std::string serverEncodingText() {
  return std::string("Select Default Language Encoding:\n\n") +
         "The default encoding applies to received messages for which no device or message encoding "
         "is specified. " +
         "An appropriate value, based upon your current locale settings, has been selected as shown.";
}

std::string serverLanguageText() {
  return std::string("Select Menu And Tab Language:\n\n") +
         "This selects the language of the menus, tabs and other items of the Vormetta Server. "
         "On an upgrade, user configured items such as alert messages and thread titles are not "
         "modified after their initial installation, so choose this value carefully.\n\n" +
         "The following languages and locales are supported. ";
}

// Speaks of a finished scan, so it belongs on the page only after proposedHttpPort has run.
std::string serverApacheText() {
  return std::string("Configure Apache HTTP Server:\n\n") +
         "This program will install and configure the Apache HTTP server on this machine. It has "
         "scanned for a free HTTP service port, which is shown below as the default.";
}

std::string serverReadyText() {
  return std::string("Ready To Begin Installation:\n\n") +
         "All parameters have been specified and verified, and the installation is ready to proceed.\n\n" +
         "Click \"Next\" to begin. This procedure will require less than one minute to complete.";
}

std::string serverCompletionText(const std::string& url) {
  WebLogin login;
  std::string sentence;
  // When the login cannot be read, the text names the file that holds it, so the user still learns
  // where to look.
  if (readDefaultLogin(&login)) {
    sentence = "The default login of the web front end is the name \"" + login.name + "\" with the password \"" +
               login.password + "\"; change this password when you first log in. ";
  } else {
    sentence = "The default login of the web front end is the one in the file \"apache/install/pass.cnf\"; "
               "change its password when you first log in. ";
  }
  return std::string("Installation Complete:\n\n") + "The Vormetta Server has been installed and started on " +
         "this platform. " + "Please make note of the following URL, which is used to " +
         "access the Vormetta Server from a remote network " + "location:\n\n " + url + sentence +
         "This value can be changed after logging into the system." + "\n\n\n";
}

std::string vistaNoteText() {
  return std::string("Special Note For Microsoft Vista and Windows 7 Users:\n\n") +
         "The current system appears to be Microsoft Vista or Windows 7. Adjust the \"User Account "
         "Control\" to permit system changes by this installation dialog and its background processes. "
         "This setting is made in the \"Windows Security Center\" located in the \"Control Panel\".";
}

}  // namespace setup
