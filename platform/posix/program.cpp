// Program names and standard input on POSIX: no suffix, and standard input
// is always binary.
#include "platform/program.h"

namespace platform {

std::string programInCurrentDirectory(const std::string& baseName) { return "./" + baseName; }

void setStandardInputBinary() {}

}  // namespace platform
