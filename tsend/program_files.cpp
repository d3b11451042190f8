#include "tsend/program_files.h"

namespace tsend {

ProgramFiles programFiles(const std::string& argument0) {
  const std::string path = argument0.substr(0, kProgramPathMax);
  ProgramFiles files;
  const std::string::size_type slash = path.find_last_of("\\/");
  std::string last = path;
  if (slash != std::string::npos) {
    files.directory = path.substr(0, slash);
    // "C:\\QX-tsend.exe" keeps its root: "C:" alone would mean the drive's
    // current directory, "" the current one.
    if (files.directory.empty() || files.directory.back() == ':') files.directory = path.substr(0, slash + 1);
    last = path.substr(slash + 1);
  }
  // A leading dot is part of the name (".tsend" stays ".tsend").
  const std::string::size_type dot = last.find_last_of('.');
  files.baseName = (dot == std::string::npos || dot == 0) ? last : last.substr(0, dot);
  files.configFile = files.baseName + ".cnf";
  files.logFile = files.baseName + ".log";
  return files;
}

}  // namespace tsend
