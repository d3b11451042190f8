// The host registry: key paths and value names from the input over a tree
// the input also fills. Property: nothing is found or made outside the
// registry's folder, and a value read back is the value that was set.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "platform/registry.h"

using fuzzsupport::printable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::clearWorkFolder();
  fuzzsupport::Input input(data, size);
  const std::string key = input.line();
  const std::string valueName = input.line();
  const std::string value = input.line();
  const std::size_t bufferBytes = 1 + input.u16() % 2048;
  const std::string otherKey = input.line();

  const bool made = platform::createLocalMachineKey(key);
  const bool set = platform::setLocalMachineString(key, valueName, value);
  platform::createLocalMachineKey(otherKey);
  // Whatever the texts, every file made stays under the host root.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(fuzzsupport::workFolder(), ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string p = it->path().string();
    FUZZ_PROPERTY(p.compare(0, fuzzsupport::hostRoot().size(), fuzzsupport::hostRoot()) == 0, printable(p));
  }

  platform::RegistryKey k = platform::openLocalMachineKey(key);
  FUZZ_PROPERTY(!made || k != nullptr, "a key just made opens: '" + printable(key) + "'");
  if (!k) return 0;
  std::string name;
  for (unsigned long i = 0; i < 64 && platform::enumSubKey(k, i, 1 + bufferBytes % 300, &name); ++i) {
    FUZZ_PROPERTY(name.size() < 1 + bufferBytes % 300, printable(name));
  }
  std::string back;
  if (platform::queryStringValue(k, valueName, bufferBytes, &back)) {
    FUZZ_PROPERTY(!set || back == value, "'" + printable(value) + "' read back as '" + printable(back) + "'");
  }
  platform::closeKey(k);
  return 0;
}
