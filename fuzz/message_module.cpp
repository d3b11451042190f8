// The message module text format: any .mc text, loaded and formatted with
// insertion strings. Property: a formatted message fits the buffer it was
// formatted into.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/msgmodule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  const std::uint32_t id = input.u32();
  const std::size_t bufferChars = 1 + input.u16() % 4096;
  std::vector<std::string> strings;
  for (std::uint8_t n = input.byte() % 8; n > 0; --n) strings.push_back(input.upTo('\0'));
  fuzzsupport::writeFile("messages.mc", input.rest());

  platform::MessageModule module = platform::loadMessageModule("messages.mc");
  if (!module) return 0;
  // The identifier as given, and the ones the usual layouts give.
  for (std::uint32_t messageId : {id, id & 0xffffu, 0x40000000u | (id & 0xffffu), 0xC0FF0000u | (id & 0xffffu)}) {
    std::string text;
    if (platform::formatModuleMessage(module, messageId, strings, bufferChars, &text)) {
      FUZZ_PROPERTY(text.size() + 1 <= bufferChars, std::to_string(text.size()));
    }
  }
  platform::freeMessageModule(module);
  return 0;
}
