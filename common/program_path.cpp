// Taking argument 0 apart.
#include "common/program_path.h"

namespace common {

ProgramPath splitProgramPath(const std::string& argument0, std::size_t maxLength) {
  const std::string path = argument0.substr(0, maxLength);
  ProgramPath result;
  std::string name = path;
  const std::string::size_type separator = path.find_last_of("\\/");
  if (separator != std::string::npos) {
    result.directory = path.substr(0, separator);
    // "C:\QX-sysmsg.exe" first gives "C:", two characters ending in a colon, so the separator is
    // kept and the directory becomes "C:\".
    const bool bareDrive = result.directory.size() == 2 && result.directory[1] == ':';
    if (result.directory.empty() || bareDrive) result.directory = path.substr(0, separator + 1);
    name = path.substr(separator + 1);
  }
  // Only the name is searched, so a dot in a directory name cuts nothing; "a.b.exe" gives "a.b".
  const std::string::size_type dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  result.baseName = name;
  return result;
}

}  // namespace common
