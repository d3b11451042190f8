// The cipher key file and its encoded key line.
#include "common/key_file.h"

#include <algorithm>
#include <cstdio>

#include "common/line_reader.h"
#include "platform/env.h"
#include "platform/stdio_file.h"

namespace common {

namespace {

const char kKeyLineKeySetting[] = "VORMETTA_KEYLINE_KEY";
const char kBuiltInKeyLineKey[] = "ehGAkWvj7FAc9QeWJKY40uvSwMFLZDe1f8rESQedUStPKR0CsTy4Qwb8D";
// The vowel each decimal digit stands for in an encoded line; each vowel has two digits.
const char kDigitVowels[] = "EAOIUIEUAO";
const char kEncodedPrefix[] = "//";
const char kKeyDateFormat[] = "AES-256 Key Generation Date: %Y/%m/%d %H:%M:%S";
const std::size_t kMaxKeyDateText = 79;
const int kKeyFileLine = 3;
// The 32-bit Windows build's time_t ends at 2038/01/19 03:14:07 UTC; a day
// less leaves room for every time zone, so a key date beyond it still gives
// a date (the same one on both builds) instead of an empty text.
const long long kLatestKeyTime = 0x7FFFFFFFLL - 86400;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads count hexadecimal digits at *pos; false (and *pos unchanged) when
// fewer are there.
bool readHex(const std::string& s, std::size_t* pos, int count, unsigned* value) {
  if (s.size() - *pos < static_cast<std::size_t>(count)) return false;
  unsigned v = 0;
  for (int k = 0; k < count; ++k) {
    int d = hexValue(s[*pos + static_cast<std::size_t>(k)]);
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  *pos += static_cast<std::size_t>(count);
  *value = v;
  return true;
}

// The letters of an encoded line back into hexadecimal digits.
std::string lettersToHex(const std::string& letters, const std::string& key) {
  std::string hex;
  hex.reserve(letters.size());
  bool previousTurned = false;
  std::size_t i = 0;
  for (std::size_t j = 0; j < letters.size(); ++j) {
    char c = letters[j];
    bool turned = isDigit(c) && !previousTurned;
    if (turned) c = kDigitVowels[c - '0'];
    previousTurned = turned;
    // C's remainder, which takes the sign of the dividend, as the writers use it.
    long long dividend = (static_cast<long long>(static_cast<unsigned char>(c)) - 'A') -
                         (static_cast<long long>(static_cast<unsigned char>(key[i])) + static_cast<long long>(j));
    long long v = dividend % 26;
    if (++i == key.size()) i = 0;
    if (v < 0) v += 26;
    if (v <= 9)
      hex += static_cast<char>('0' + v);
    else if (v <= 15)
      hex += static_cast<char>('a' + (v - 10));
    else
      hex += c;
  }
  return hex;
}

}  // namespace

std::string keyLineKeyText() {
  std::string value;
  if (platform::getEnv(kKeyLineKeySetting, &value) && !value.empty()) return value;
  return kBuiltInKeyLineKey;
}

std::string decodeKeyLine(const std::string& line) { return decodeKeyLine(line, keyLineKeyText()); }

std::string decodeKeyLine(const std::string& line, const std::string& keyLineKey) {
  if (line.compare(0, 2, kEncodedPrefix) != 0) {
    // A zero byte ends the line's text here as it does in a decoded line.
    return line.substr(0, std::min(line.find('\0'), kMaxPlainKeyLine));
  }
  if (keyLineKey.empty()) return std::string();
  const std::string hex = lettersToHex(line.substr(2), keyLineKey);
  std::size_t pos = 0;
  unsigned x = 0;
  unsigned count = 0;
  if (!readHex(hex, &pos, 4, &x) || !readHex(hex, &pos, 2, &count)) return std::string();
  std::string text;
  for (unsigned k = 0; k < count; ++k) {
    unsigned b = 0;
    if (!readHex(hex, &pos, 2, &b)) break;
    char c = static_cast<char>((b ^ x) & 0xFF);
    // The decoded line is a C text for the server and the key writers alike: a zero byte ends it.
    if (c == '\0') break;
    text += c;
    x = (x + 1) & 0xFF;
  }
  return text;
}

bool encodeKeyLine(const std::string& text, unsigned startValue, std::string* line) {
  return encodeKeyLine(text, startValue, keyLineKeyText(), line);
}

bool encodeKeyLine(const std::string& text, unsigned startValue, const std::string& keyLineKey,
                   std::string* line) {
  line->clear();
  if (text.size() > kMaxEncodedKeyChars || keyLineKey.empty()) return false;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04x%02x", startValue & 0xFFFF, static_cast<unsigned>(text.size()));
  std::string hex = buf;
  unsigned x = startValue & 0xFF;
  for (char c : text) {
    std::snprintf(buf, sizeof buf, "%02x", (static_cast<unsigned char>(c) ^ x) & 0xFF);
    hex += buf;
    x = (x + 1) & 0xFF;
  }
  std::string out = kEncodedPrefix;
  bool previousTurned = false;
  std::size_t i = 0;
  for (std::size_t j = 0; j < hex.size(); ++j) {
    long long v = hexValue(hex[j]);
    long long shift = static_cast<long long>(static_cast<unsigned char>(keyLineKey[i])) + static_cast<long long>(j);
    if (++i == keyLineKey.size()) i = 0;
    char letter = static_cast<char>('A' + (v + shift) % 26);
    // A vowel may be written as one of its two digits, except right after a digit so written.
    std::string::size_type digit = std::string(kDigitVowels).find(letter, j % 2 == 0 ? 0 : 5);
    if (digit == std::string::npos) digit = std::string(kDigitVowels).find(letter);
    if (digit != std::string::npos && !previousTurned) {
      out += static_cast<char>('0' + digit);
      previousTurned = true;
    } else {
      out += letter;
      previousTurned = false;
    }
  }
  *line = std::move(out);
  return true;
}

CipherKey cipherKeyFromText(const std::string& decoded) {
  CipherKey key;
  std::size_t blank = decoded.find(' ');
  std::size_t dateLength = blank != std::string::npos && blank < kMaxKeyPart ? blank : kMaxKeyPart;
  key.date = decoded.substr(0, dateLength);
  // The character after the date (normally the blank) is skipped.
  if (decoded.size() > dateLength + 1) key.text = decoded.substr(dateLength + 1, kMaxKeyPart);
  return key;
}

CipherKey loadKeyFile(const std::string& path) {
  platform::StdioFile in(path, "rb");
  if (!in) return CipherKey();
  LineRules rules;
  rules.maxChars = kMaxKeyFileLine;
  std::string line;
  for (int n = 1; n <= kKeyFileLine; ++n) {
    if (readLine(in.get(), rules, &line) != LineResult::Line) return CipherKey();
  }
  return cipherKeyFromText(decodeKeyLine(line));
}

bool keyFileText(const std::string& keyDate, const std::string& keyText, unsigned startValue,
                 std::string* content) {
  content->clear();
  if (keyDate.empty() || keyText.empty() || keyDate.size() > kMaxKeyPart || keyText.size() > kMaxKeyPart ||
      keyDate.find(' ') != std::string::npos || keyDate.find('\0') != std::string::npos ||
      // The date also stands in the comment line: a line feed there would
      // push the key line from the third line, and the file would load no key.
      keyDate.find('\n') != std::string::npos ||
      keyText.find('\0') != std::string::npos)
    return false;
  std::string line;
  if (!encodeKeyLine(keyDate + " " + keyText, startValue, &line)) return false;
  *content = "# Vormetta cipher key file\n# Key generation date " + keyDate + "\n" + line + "\n";
  return true;
}

bool keyDateText(const CipherKey& key, platform::Clock& clock, std::string* text) {
  text->clear();
  if (key.date.empty()) return false;
  // Leading hexadecimal digits, as a "%x" conversion reads them. A value
  // beyond what the run-time library can turn into a local time is held at
  // the latest one it can, so that no invalid time reaches the formatting.
  long long seconds = 0;
  for (char c : key.date) {
    int d = hexValue(c);
    if (d < 0) break;
    seconds = seconds * 16 + d;
    if (seconds > kLatestKeyTime) {
      seconds = kLatestKeyTime;
      break;
    }
  }
  *text = platform::formatTime(kKeyDateFormat, clock.localTime(seconds), kMaxKeyDateText);
  return true;
}

}  // namespace common
