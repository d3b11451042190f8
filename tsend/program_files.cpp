/*
 * Splits argument 0 and forms both file names from the base name alone, so they resolve against
 * the current directory.
 */
#include "tsend/program_files.h"

#include "common/program_path.h"

namespace tsend {

ProgramFiles programFiles(const std::string& argument0) {
  const common::ProgramPath path = common::splitProgramPath(argument0, kProgramPathMax);
  ProgramFiles files;
  files.directory = path.directory;
  files.baseName = path.baseName;
  files.configFile = files.baseName + ".cnf";
  files.logFile = files.baseName + ".log";
  return files;
}

}  // namespace tsend
