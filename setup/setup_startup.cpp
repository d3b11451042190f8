// Start-up of QX-install.
#include "setup/setup_startup.h"

#include "platform/files.h"

namespace setup {

namespace {

// Prepares the state and the working directory before the wizard opens, or produces the text that
// explains why it cannot. The edition comes first because it decides which folder to enter; the
// file checks follow, as their paths are relative to that folder. The host name and root are
// filled in last, once every check has passed.
const char* const kWrongFolder = "You cannot install from this current directory.\n";
const char* const kChangeFolder = "Change directories to the correct directory.\n";
const char* const kChangeToSystem = "Change directories to the \"system\" directory.\n";
const char* const kReExecute = "Re-execute this program from that location.\n";

std::string wrongFolder(const std::string& missing, const char* change) {
  return std::string(kWrongFolder) + missing + change + kReExecute;
}

// Changes only the letters A to Z, whatever the locale; "SRV-01" becomes "srv-01" and other bytes
// stay as they are.
std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string setupStartupMessage(const std::string& lines) {
  return startupMessage("CANNOT CONTINUE WITH INSTALLATION.", lines, 55);
}

bool startSetup(const SetupStartupInput& input, SetupState* state, std::string* message) {
  state->destination = "127.0.0.1";
  state->edition = editionOfProgram(input.programPath);
  state->vista = input.vista;

  // Started from the distribution's top folder, from the product folder or
  // from its own folder.
  const std::string folder = productFolder(state->edition);
  // The longer path is tried first. When neither matches, the directory is left alone, and the
  // next check finds out whether it was the program's own folder.
  if (platform::fileExists("Vormetta/" + folder + "/QX-install.exe")) {
    platform::setCurrentDirectory("Vormetta/" + folder);
  } else if (platform::fileExists(folder + "/QX-install.exe")) {
    platform::setCurrentDirectory(folder);
  }

  if (!platform::fileExists("./QX-install.exe")) {
    *message = setupStartupMessage(
        wrongFolder("(Cannot find the \"./QX-install\" files.)\n", kChangeFolder));
    return false;
  }
  if (!platform::fileExists("./QX-uninst.exe")) {
    *message = setupStartupMessage(
        wrongFolder("(Cannot find the \"./QX-uninst.exe\" file.)\n", kChangeFolder));
    return false;
  }
  if (!input.managerOpens()) {
    *message = setupStartupMessage(std::string("You do not have access to the Windows Service Manager.\n") +
                                   "An \"Administrator\" login is required to install.\n" +
                                   "Login to system as \"Administrator\" before proceeding.\n");
    return false;
  }
  // These two files belong to the server edition alone; an agent installation goes on without
  // them.
  if (state->edition == Edition::Server) {
    if (!platform::fileExists("../apache/install/httpd.conf")) {
      *message = setupStartupMessage(
          wrongFolder("(Cannot find the \"../apache/install\" files.)\n", kChangeToSystem));
      return false;
    }
    if (!platform::fileExists("./QX-svc.exe")) {
      *message = setupStartupMessage(wrongFolder("(Cannot find the \"QX-svc.exe\" file.)\n", kChangeToSystem));
      return false;
    }
  }

  state->hostName = lowerCase(input.hostName());
  // Resolved after the change of directory, so it is the parent of the product folder: from
  // C:\QX\system it gives C:\QX, stored as "C:/QX". Later code appends parts such as "/system/" to
  // it.
  std::string root = platform::fullPath("..");
  for (char& c : root) {
    if (c == '\\') c = '/';
  }
  state->installationRoot = root;
  return true;
}

}  // namespace setup
