// The cipher key file: loading it, decoding its encoded key line, and the
// inverse (writing a key file) for the key file tool.
//
// Only the third line of the file is used; it holds, after decoding, the key
// date text (hexadecimal seconds since 1970), one blank and the key text.
// An encoded line is "//" followed by letters (and digits that stand for
// vowels) made with the key-line key text, a setting: the environment
// variable VORMETTA_KEYLINE_KEY when set and not empty, otherwise the
// built-in text. It must match whatever writes the key files.
#pragma once

#include <cstddef>
#include <string>

#include "platform/clock.h"

namespace common {

constexpr std::size_t kMaxKeyFileLine = 4998;
constexpr std::size_t kMaxPlainKeyLine = 499;
constexpr std::size_t kMaxKeyPart = 38;  // key date text and key text each
// The count of an encoded line is two hexadecimal digits.
constexpr std::size_t kMaxEncodedKeyChars = 255;

struct CipherKey {
  std::string date;  // the key date text
  std::string text;  // the key text
  // A key counts as loaded only when both texts are there.
  bool loaded() const { return !date.empty() && !text.empty(); }
};

std::string keyLineKeyText();

// The text of a key line: a line beginning with "//" is decoded, any other
// line is taken as it is (cut at kMaxPlainKeyLine characters). Decoding stops
// quietly at the first thing that is not a pair of hexadecimal digits.
std::string decodeKeyLine(const std::string& line);
std::string decodeKeyLine(const std::string& line, const std::string& keyLineKey);

// The encoded key line ("//" + ...) that decodeKeyLine turns back into
// text; startValue is the first exclusive-or value (any number, so that
// the same text need not give the same line twice). False when the text is
// longer than kMaxEncodedKeyChars.
bool encodeKeyLine(const std::string& text, unsigned startValue, std::string* line);
bool encodeKeyLine(const std::string& text, unsigned startValue, const std::string& keyLineKey,
                   std::string* line);

// Splits a decoded key line into the key date text and the key text.
CipherKey cipherKeyFromText(const std::string& decoded);

// Loads the key from the third line of the key file. A missing, unreadable
// or short file gives an empty key (nothing loaded); this is not an error.
CipherKey loadKeyFile(const std::string& path);

// The whole key file for a date and key text: two comment lines and the
// encoded key line. False when the key does not fit a key file (a date
// holding a blank, a zero byte or a line feed, or a part too long).
bool keyFileText(const std::string& keyDate, const std::string& keyText, unsigned startValue,
                 std::string* content);

// "AES-256 Key Generation Date: %Y/%m/%d %H:%M:%S" with the key's generation
// time in local time; false when no key date is loaded.
bool keyDateText(const CipherKey& key, platform::Clock& clock, std::string* text);

}  // namespace common
