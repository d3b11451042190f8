// The tunnel sender's configuration text, its settings and the key stream
// built from EncryptKey. Properties: a MatchAddress never exceeds its
// limit, and masking a record twice with the key stream gives it back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tsend/config_list.h"
#include "tsend/key_stream.h"
#include "tsend/settings.h"

using fuzzsupport::printable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  const std::string record = input.upTo('\0');
  const std::string text = input.rest();

  tsend::ConfigList list;
  tsend::readConfigText(text, &list);
  for (const auto& entry : list.entries()) {
    FUZZ_PROPERTY(entry.first.size() <= tsend::kConfigNameMax, printable(entry.first));
    FUZZ_PROPERTY(entry.second.size() <= tsend::kConfigValueMax, printable(entry.second));
    FUZZ_PROPERTY(list.get(entry.first) == entry.second, "the last value of a name wins");
  }
  tsend::TsendSettings settings;
  tsend::readSettings(list, &settings);
  FUZZ_PROPERTY(settings.matchAddress.size() <= tsend::kMatchAddressMax, printable(settings.matchAddress));
  FUZZ_PROPERTY(settings.errorSeverity >= -1, std::to_string(settings.errorSeverity));

  tsend::KeyStream stream;
  if (stream.build(settings.encryptKey)) {
    std::string masked = record;
    stream.mask(&masked);
    stream.mask(&masked);
    FUZZ_PROPERTY(masked == record, "masking twice changed '" + printable(record) + "'");
  }
  return 0;
}
