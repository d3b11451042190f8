// One line of a program log (QX-sysmsg.log, QX-tsend.log): the local time
// as "%Y/%m/%d %H:%M:%S", " : ", the text and a line end. The file is
// opened and closed for each line so that it can be read, and deleted,
// while the program runs. What each program counts against its own line
// limit stays with the program.
#pragma once

#include <string>

#include "platform/clock.h"

namespace common {

// Appends the line to the file at path; false when the file cannot be
// opened (the line is then lost: a log cannot fail loudly).
bool appendProgramLogLine(const std::string& path, platform::Clock& clock, const std::string& text);

}  // namespace common
