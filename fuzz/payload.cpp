// The encrypted payload: decrypting any bytes, and the round trip.
// Property: encrypting a text and decrypting the payload gives the text
// back (a text is what the datagram carries: it holds no zero byte).
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/payload.h"
#include "fuzz_support.h"

using fuzzsupport::printable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  const std::string keyDate = input.line();
  const std::string keyText = input.line();
  const std::string rest = input.rest();

  std::string plain;
  common::decryptPayload(rest, keyDate, keyText, &plain);

  const std::string text = rest.substr(0, rest.find('\0'));
  std::string payload;
  if (!common::encryptPayload(keyDate, keyText, text, &payload)) {
    FUZZ_PROPERTY(keyText.empty(), "encryption failed with key text '" + printable(keyText) + "'");
    return 0;
  }
  const std::size_t blocks = (text.size() + 15) / 16;
  FUZZ_PROPERTY(payload.size() == 7 + keyDate.size() + 16 * blocks, std::to_string(payload.size()));
  std::string back;
  FUZZ_PROPERTY(common::decryptPayload(payload, keyDate, keyText, &back), printable(payload));
  FUZZ_PROPERTY(back == text, "'" + printable(text) + "' came back as '" + printable(back) + "'");
  // As the datagram carries it, with one zero byte after the blocks.
  FUZZ_PROPERTY(common::decryptPayload(payload + std::string(1, '\0'), keyDate, keyText, &back) && back == text,
                printable(back));
  return 0;
}
