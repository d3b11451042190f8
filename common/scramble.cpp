// The "data://" scrambled text form.
#include "common/scramble.h"

#include <cstdio>

#include "common/text.h"
#include "platform/env.h"

namespace common {

const char kDescrambleFailureText[] = "Authentication failure. Check remote cipher key.";

namespace {

const char kScramblerKeySetting[] = "VORMETTA_SCRAMBLER_KEY";
const char kBuiltInScramblerKey[] =
    "PtY_gj)mU/h$Bel31iEl+2h-pC[[/h./YgCf,rL1s*p.N,~xn/.]yVm+i-h>A#~)2O7/6UMFx";
// Applied to each key character before it is combined with a text character.
// Keeping only the low five bits means a printable character (0x20 and up)
// never turns into a zero byte or a line feed, so receivers that read the
// scrambled text as a zero-terminated string or up to a line end get all of it.
const unsigned char kScramblerMask = 0x1F;
// Put before the text so that the receiver can tell a matching key text.
const char kMarkerText[] = "Fk.M(#R5K<";
const std::size_t kMarkerLength = sizeof kMarkerText - 1;

const char kScrambledPrefix[] = "data://";
const std::size_t kScrambledPrefixLength = sizeof kScrambledPrefix - 1;
const std::size_t kCounterLength = 2;

}  // namespace

std::string scramblerKeyText() {
  std::string value;
  // An empty key text would leave nothing to combine with; it means "not set".
  if (platform::getEnv(kScramblerKeySetting, &value) && !value.empty()) return value;
  return kBuiltInScramblerKey;
}

std::string keyedXor(const std::string& text, long long n, const std::string& keyText) {
  const long long L = static_cast<long long>(keyText.size());
  if (L == 0) return text;
  // A descrambled counter may be negative ("-5"); keep pos inside the key.
  long long pos = (n % L + static_cast<long long>(text.size() % static_cast<std::size_t>(L))) % L;
  if (pos < 0) pos += L;
  std::string out(text.size(), '\0');
  for (std::size_t k = 0; k < text.size(); ++k) {
    unsigned char key = static_cast<unsigned char>(keyText[static_cast<std::size_t>(pos)]) & kScramblerMask;
    out[k] = static_cast<char>(static_cast<unsigned char>(text[k]) ^ key);
    if (++pos == L) pos = 0;
  }
  return out;
}

std::string scrambleText(const std::string& text, platform::Clock& clock) {
  return scrambleText(text, clock, scramblerKeyText());
}

std::string scrambleText(const std::string& text, platform::Clock& clock, const std::string& keyText) {
  long long ms = clock.monotonicMs();
  int r = static_cast<int>(((ms % 99) + 99) % 99);
  char digits[3];
  std::snprintf(digits, sizeof digits, "%2.2d", r);
  std::string body = kMarkerText;
  body.append(text, 0, kMaxScrambleText);
  return kScrambledPrefix + keyedXor(digits, 0, keyText) + keyedXor(body, r, keyText);
}

std::string descrambleText(const std::string& in) { return descrambleText(in, scramblerKeyText()); }

std::string descrambleText(const std::string& in, const std::string& keyText) {
  if (in.compare(0, kScrambledPrefixLength, kScrambledPrefix) != 0) return in;
  const std::size_t bodyStart = kScrambledPrefixLength + kCounterLength;
  if (in.size() < bodyStart + kMarkerLength) return kDescrambleFailureText;
  long long n = toInt64(keyedXor(in.substr(kScrambledPrefixLength, kCounterLength), 0, keyText));
  std::string t = keyedXor(in.substr(bodyStart), n, keyText);
  if (t.compare(0, kMarkerLength, kMarkerText) != 0) return kDescrambleFailureText;
  return t.substr(kMarkerLength);
}

}  // namespace common
