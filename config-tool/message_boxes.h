// The texts of the configuration tool's message boxes. Every box ends with
// the same lines: the OK prompt, a rule of underscores and the support
// contact, the agent's SupportContact setting or the built-in contact.
#pragma once

#include <string>
#include <vector>

#include "config-tool/validator.h"

namespace configtool {

// A refusal of the validator: fault, hint, "not loaded", the common ending.
std::string validatorBoxText(const Verdict& verdict, const std::string& supportContact);
// A notice: the text, its hint, the common ending.
std::string noticeBoxText(const std::string& text, const std::string& hint, const std::string& supportContact);
// An error: the text alone, the common ending.
std::string errorBoxText(const std::string& text, const std::string& supportContact);
// A fatal start-up message: "CANNOT CONTINUE WITH PROCEDURE." and its lines
// (each ending in a line feed), a shorter rule and the contact.
std::string cannotContinueBoxText(const std::vector<std::string>& lines, const std::string& supportContact);

// The SupportContact value of a configuration text as the agent reads it
// (the last such line, trailing white space removed), or the built-in
// contact when there is none.
std::string supportContactOf(const std::string& configText);
// The same for a configuration file; the built-in contact when the file
// cannot be read.
std::string supportContactOfFile(const std::string& path);

}  // namespace configtool
