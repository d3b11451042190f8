// A program's own path (argument 0) taken apart as both services use it: the
// directory to work in and the base name the program's files are named
// after.
#pragma once

#include <cstddef>
#include <string>

namespace common {

struct ProgramPath {
  std::string directory;  // empty when argument 0 names no directory
  std::string baseName;   // "QX-sysmsg" for "C:\\Vormetta\\QX-sysmsg.exe"
};

// Splits the first `maxLength` characters of argument 0 at its last
// backslash or slash. The directory is the part before it; when that part
// is empty or a bare drive ("\\QX-sysmsg.exe", "C:\\QX-sysmsg.exe") it is
// the root itself, separator included, since "C:" alone names the drive's
// current directory, not its root. The base name is the part after it,
// cut at its last dot unless that dot is its first character.
ProgramPath splitProgramPath(const std::string& argument0, std::size_t maxLength);

}  // namespace common
