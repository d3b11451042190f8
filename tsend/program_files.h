// The tunnel sender's file names, all derived from argument 0: the program
// directory (made the current directory at start) and the base name from
// which the configuration and program log names are formed.
#pragma once

#include <cstddef>
#include <string>

namespace tsend {

// Argument 0 is copied into a 260-byte field before it is taken apart.
constexpr std::size_t kProgramPathMax = 259;

struct ProgramFiles {
  std::string directory;   // empty when argument 0 names no directory
  std::string baseName;    // "QX-tsend" for "C:\\Vormetta\\QX-tsend.exe"
  std::string configFile;  // base name + ".cnf", relative to the directory
  std::string logFile;     // base name + ".log"
};

ProgramFiles programFiles(const std::string& argument0);

}  // namespace tsend
