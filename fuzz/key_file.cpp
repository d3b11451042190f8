// The cipher key file: the key line decoder and the key file loader over
// any bytes. Property: encoding a key text and decoding the line gives the
// text back, and a written key file loads as the key it was made from.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/key_file.h"
#include "fuzz_support.h"

using fuzzsupport::printable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  const std::uint32_t startValue = input.u32();
  const std::string text = input.upTo('\0');
  const std::string fileText = input.rest();

  // Any file: the loader takes its third line, the decoder whatever it holds.
  fuzzsupport::writeFile("QX-sysmsg.key", fileText);
  common::CipherKey loaded = common::loadKeyFile("QX-sysmsg.key");
  FUZZ_PROPERTY(!loaded.loaded() || (!loaded.date.empty() && !loaded.text.empty()), "a loaded key has both texts");
  common::decodeKeyLine(fileText);

  // The round trips, for texts the encoded line can hold (a key line is a
  // text: it ends at a zero byte).
  std::string line;
  if (common::encodeKeyLine(text, startValue, &line)) {
    FUZZ_PROPERTY(line.compare(0, 2, "//") == 0, printable(line));
    std::string back = common::decodeKeyLine(line);
    FUZZ_PROPERTY(back == text, "'" + printable(text) + "' came back as '" + printable(back) + "'");
  } else {
    FUZZ_PROPERTY(text.size() > common::kMaxEncodedKeyChars, "refused '" + printable(text) + "'");
  }

  // A key file for a key date and text made from the same input.
  const std::string date = text.substr(0, text.find(' '));
  const std::string keyText = text.find(' ') == std::string::npos ? std::string() : text.substr(text.find(' ') + 1);
  std::string content;
  if (common::keyFileText(date, keyText, startValue, &content)) {
    fuzzsupport::writeFile("written.key", content);
    common::CipherKey key = common::loadKeyFile("written.key");
    common::CipherKey expected = common::cipherKeyFromText(date + " " + keyText);
    FUZZ_PROPERTY(key.date == expected.date && key.text == expected.text,
                  "'" + printable(date) + "' '" + printable(keyText) + "' loaded as '" + printable(key.date) + "' '" +
                      printable(key.text) + "'");
  }
  return 0;
}
