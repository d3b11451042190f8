// Program names and standard input on Windows.
#include "platform/program.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace platform {

std::string programInCurrentDirectory(const std::string& baseName) { return ".\\" + baseName + ".exe"; }

void setStandardInputBinary() { _setmode(_fileno(stdin), _O_BINARY); }

}  // namespace platform
