// vm-service-standin: plays a service program that the setup programs run
// but that is not part of this suite (the file integrity monitor agent
// QX-fmon and the like). Copied under that program's name, it accepts the
// service switches, appends its command line to NAME.calls beside itself
// (NAME: its own file name without the extension) and ends at once.
//
//   QX-fmon.exe -install | -remove | -start | -stop | -mode auto|manual|disable
//   QX-apache.exe -k install|uninstall|start|stop [-n "NAME"]
//
// Exit status 0 for those switches, 1 (with a usage line) for anything
// else; every call is recorded either way. With VM_STANDIN_LOG set, each
// call is also appended there as "NAME SWITCHES", so that a test sees the
// order of the calls across several stand-ins.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/stdio_file.h"

namespace {

bool knownSwitches(const std::vector<std::string>& args) {
  if (args.size() == 1) {
    for (const char* s : {"-install", "-remove", "-start", "-stop"}) {
      if (args[0] == s) return true;
    }
    return false;
  }
  if (args.size() == 2 && args[0] == "-mode") {
    return args[1] == "auto" || args[1] == "manual" || args[1] == "disable";
  }
  if ((args.size() == 2 || args.size() == 4) && args[0] == "-k") {
    bool verb = args[1] == "install" || args[1] == "uninstall" || args[1] == "start" || args[1] == "stop";
    return verb && (args.size() == 2 || args[2] == "-n");
  }
  return false;
}

// The program's own path without its extension.
std::string ownStem() {
  std::string self = platform::programPath();
  std::string::size_type sep = self.find_last_of("/\\");
  std::string::size_type dot = self.rfind('.');
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) self.resize(dot);
  return self;
}

std::string callsFile() { return ownStem() + ".calls"; }

// The program's own name without folder and extension.
std::string ownName() {
  std::string stem = ownStem();
  std::string::size_type sep = stem.find_last_of("/\\");
  return sep == std::string::npos ? stem : stem.substr(sep + 1);
}

void appendLine(const std::string& file, const std::string& line) {
  if (platform::StdioFile f{file, "ab"}) std::fprintf(f.get(), "%s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) line += (i ? " " : "") + args[i];
  appendLine(callsFile(), line);
  std::string shared;
  if (platform::getEnv("VM_STANDIN_LOG", &shared) && !shared.empty()) appendLine(shared, ownName() + " " + line);
  if (!knownSwitches(args)) {
    std::printf("usage: -install | -remove | -start | -stop | -mode auto|manual|disable | -k VERB [-n NAME]\n");
    return 1;
  }
  return 0;
}
