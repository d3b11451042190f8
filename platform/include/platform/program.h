// What differs between the systems in how programs are named and fed: the
// file name of a program beside this one, and standard input in binary
// mode.
#pragma once

#include <string>

namespace platform {

// The path of the program baseName in the current directory, as a command
// line names it: ".\msgpost.exe" on Windows, "./msgpost" on POSIX.
std::string programInCurrentDirectory(const std::string& baseName);

// Standard input delivers every byte as it is: on Windows the C runtime's
// text mode would drop carriage returns and end the input at a Ctrl+Z byte;
// POSIX makes no such difference.
void setStandardInputBinary();

}  // namespace platform
