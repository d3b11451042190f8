// Tunnel records: reading any record's header and check sum, and the round
// trip through the relay's masking. Property: a record made, summed,
// masked and unmasked reads back with its type, sender, payload and a
// check sum that matches.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tsend/key_stream.h"
#include "tsend/tunnel_record.h"

using fuzzsupport::printable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  const std::uint8_t type = input.byte() & 1;
  const std::uint32_t sender = input.u32();
  const std::string key = input.line();
  const std::string payload = input.rest();

  // Any bytes as a received record.
  std::string any(reinterpret_cast<const char*>(data), size);
  if (any.size() >= tsend::kRecordHeaderSize) {
    tsend::recordType(any);
    tsend::recordSender(any);
    tsend::storedCheckSum(any);
    tsend::recordCheckSum(any);
  }

  std::string record = tsend::makeRecord(type, sender, payload);
  FUZZ_PROPERTY(record.size() == tsend::kRecordHeaderSize + payload.size(), std::to_string(record.size()));
  tsend::putCheckSum(&record);
  tsend::KeyStream stream;
  if (stream.build(key)) {
    std::string wire = record;
    stream.mask(&wire);
    stream.mask(&wire);
    FUZZ_PROPERTY(wire == record, "masking twice changed the record");
  }
  FUZZ_PROPERTY(tsend::recordType(record) == type, std::to_string(tsend::recordType(record)));
  FUZZ_PROPERTY(tsend::recordSender(record) == sender, std::to_string(tsend::recordSender(record)));
  FUZZ_PROPERTY(tsend::storedCheckSum(record) == tsend::recordCheckSum(record), "the check sum");
  FUZZ_PROPERTY(record.compare(tsend::kRecordHeaderSize, std::string::npos, payload) == 0, printable(payload));
  return 0;
}
