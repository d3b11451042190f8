// Descrambling any text, and the round trip. Property: scrambling a text
// and descrambling the result gives the text back (cut to the longest text
// the scrambler takes), with either key text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/scramble.h"
#include "fuzz_support.h"

using fuzzsupport::printable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  const std::uint16_t ms = input.u16();
  const bool ownKey = input.flag();
  std::string keyText = input.line();
  const std::string text = input.rest();
  if (!ownKey || keyText.empty()) keyText = common::scramblerKeyText();

  // Whatever arrives: a received "data://" text or anything else.
  common::descrambleText(text, keyText);

  fuzzsupport::FakeClock clock;
  clock.sleepMs(ms);
  const std::string scrambled = common::scrambleText(text, clock, keyText);
  const std::string expected = text.substr(0, common::kMaxScrambleText);
  FUZZ_PROPERTY(scrambled.size() == expected.size() + 19, std::to_string(scrambled.size()));
  FUZZ_PROPERTY(scrambled.compare(0, 7, "data://") == 0, printable(scrambled));
  const std::string back = common::descrambleText(scrambled, keyText);
  FUZZ_PROPERTY(back == expected, "'" + printable(expected) + "' came back as '" + printable(back) + "'");
  return 0;
}
