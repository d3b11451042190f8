// The scrambled text form "data://": a keyed exclusive-or with a key text
// shared by every program and the receiving server, behind a fixed marker
// that lets the receiving end tell whether both ends use the same key text.
//
// The key text is a setting: the environment variable VORMETTA_SCRAMBLER_KEY
// when it is set and not empty, otherwise the built-in text. Every program
// reads it the same way, so changing it means setting it for all of them
// and for the receiving server alike.
#pragma once

#include <string>

#include "platform/clock.h"

namespace common {

// The longest text that scrambleText takes; longer texts are cut.
constexpr std::size_t kMaxScrambleText = 4989;

// Returned by descrambleText when the marker does not match.
extern const char kDescrambleFailureText[];

// The scrambler key text in force (the setting or the built-in text).
std::string scramblerKeyText();

// Keyed exclusive-or with offset n; applying it twice with the same n gives
// the text back. keyText must not be empty.
std::string keyedXor(const std::string& text, long long n, const std::string& keyText);

// "data://", two scrambled digits (the clock's milliseconds modulo 99), the
// scrambled marker and text: 19 characters more than the text. The result
// may hold zero bytes; callers send or store all of it.
std::string scrambleText(const std::string& text, platform::Clock& clock);
std::string scrambleText(const std::string& text, platform::Clock& clock, const std::string& keyText);

// The plain text of a "data://" text; a text that does not begin with
// "data://" comes back unchanged; one scrambled with another key text (or
// too short to hold the marker) gives kDescrambleFailureText.
std::string descrambleText(const std::string& in);
std::string descrambleText(const std::string& in, const std::string& keyText);

}  // namespace common
