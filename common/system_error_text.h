// The system error text that operator messages carry: the system's
// description of an error code without its line end, then the code in
// hexadecimal, as "Access is denied. (0x5)".
#pragma once

#include <cstddef>
#include <string>

namespace common {

// The buffer the text is made in; a description that leaves no room for
// the code in it gives an empty text.
constexpr std::size_t kSystemErrorTextBuffer = 256;

// "%s (0x%x)" from a description as FormatMessage gives it (its last two
// characters, the line end, are dropped). Empty when the description is
// empty or too long for the buffer.
std::string systemErrorText(unsigned long code, const std::string& description);

// The same for a code, with the system's own description of it.
std::string systemErrorText(unsigned long code);
// The same for the calling thread's last system error.
std::string systemErrorText();

}  // namespace common
