// The server edition's removal.
#include "platform/files.h"
#include "setup/start_menu.h"
#include "setup/uninstall_entry.h"
#include "setup/uninstall_wizard.h"

namespace setup {

// Takes the server edition's registrations off the system and leaves its files where they are, as
// the introduction tells the user. The removal stops the service first, then deletes the uninstall
// entry and the shortcuts, and finally unregisters the services, writing a progress line before
// each stage.
std::string ServerUninstall::introductionText() const {
  return std::string("Vormetta Framework Uninstaller Program:\n\n") +
         "This program will uninstall the Vormetta Framework system components on this system, including "
         "registry keys and services.\n\n" +
         "This uninstall program WILL NOT remove any files from this system. After it has finished, delete all "
         "files from the Vormetta root directory, such as by dragging it to the Windows Recycle Bin.";
}

void ServerUninstall::remove(UninstallWizard& w) {
  SystemServices& s = w.services();
  w.progressStep("Stopping Vormetta Service...\n");
  w.runCommand(".\\QX-svc.exe -stop");

  w.progressStep("Removing Registry Keys...\n");
  deleteUninstallEntry(s.registry, Edition::Server);

  w.progressStep("Removing Desktop Shortcut...\n");
  deleteDesktopFile(s.shell, kServerDesktopFile);
  deleteStartMenuFolder(s.shell, kServerStartMenuFolder);

  w.progressStep("Removing Windows Service...\n");
  // Each program is asked to remove its own service, so it must still be on disk. Those missing
  // from the working directory are skipped.
  for (const char* program : {"QX-svc", "QX-sysmsg", "QX-tsend", "QX-systrap", "QX-wmi"}) {
    if (platform::fileExists(std::string("./") + program + ".exe")) {
      w.runCommand(std::string(".\\") + program + ".exe -remove");
    }
  }
  if (platform::fileExists("../apache/QX-apache.exe")) {
    w.runCommand("..\\apache\\QX-apache.exe -k uninstall -n \"Vormetta Apache\"");
  }
  if (platform::fileExists("../apache-tls/bin/QX-apache-tls.exe")) {
    // Two blanks between the program and its switches, as the TLS server's
    // own scripts write them.
    const std::string tls = "..\\apache-tls\\bin\\QX-apache-tls.exe ";
    // Stopped before it is uninstalled, so that the service is not still running when its
    // registration goes.
    w.runCommand(tls + " -k stop -n \"Vormetta Apache TLS\"");
    w.runCommand(tls + " -k uninstall -n \"Vormetta Apache TLS\"");
  }

  w.progressStep("Finishing Uninstall Process...\n");
}

}  // namespace setup
