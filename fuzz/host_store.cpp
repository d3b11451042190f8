// The host event log store: any bytes as a log's file, read with every
// flag combination as the event log monitor and the dump read it.
// Property: every record handed over is well formed and fits the buffer;
// a read never reports more bytes than it was given room for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/event_record.h"
#include "fuzz_support.h"
#include "platform/eventlog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  const std::uint8_t choice = input.byte();
  const std::uint32_t seekNumber = input.u32() % 64;
  const std::uint32_t bufferSize = 1 + input.u16() % 8192;
  fuzzsupport::makeFolders(fuzzsupport::hostRoot() + "/eventlog");
  fuzzsupport::writeFile(fuzzsupport::hostRoot() + "/eventlog/Fuzz.evt", input.rest());

  platform::EventLogApi& api = platform::systemEventLog();
  platform::EventLogHandle h = api.open("Fuzz");
  if (!h) return 0;
  const bool wide = (choice & 1) != 0;
  const unsigned long direction =
      (choice & 2) ? platform::kEventLogBackwardsRead : platform::kEventLogForwardsRead;
  std::vector<unsigned char> buffer(bufferSize);
  // Bounded: a store that never ends its reads is itself a finding (a hang).
  for (int i = 0; i < 200; ++i) {
    const bool seek = (choice & 4) != 0 && i == 0;
    const unsigned long flags = direction | (seek ? platform::kEventLogSeekRead : platform::kEventLogSequentialRead);
    std::uint32_t got = 0;
    std::uint32_t needed = 0;
    unsigned long error = api.read(h, flags, seekNumber, wide, buffer.data(), bufferSize, &got, &needed);
    if (error == platform::kErrorInsufficientBuffer) {
      FUZZ_PROPERTY(needed > bufferSize, std::to_string(needed));
      if (needed > 1 << 20) break;
      buffer.resize(needed);
      error = api.read(h, flags, seekNumber, wide, buffer.data(), needed, &got, &needed);
    }
    if (error != 0) break;
    FUZZ_PROPERTY(got <= buffer.size(), std::to_string(got));
    // One or more whole records, one after the other.
    std::size_t at = 0;
    while (at < got) {
      FUZZ_PROPERTY(got - at >= 4, "a cut record at " + std::to_string(at) + " of " + std::to_string(got));
      std::uint32_t length = platform::readLe32(buffer.data() + at);
      FUZZ_PROPERTY(length >= platform::kEventRecordMinSize && length <= got - at &&
                        platform::isWellFormedEventRecord(buffer.data() + at, length),
                    "record at " + std::to_string(at) + " of " + std::to_string(got));
      platform::EventRecordContent content;
      platform::parseEventRecord(buffer.data() + at, length, wide, &content);
      at += length;
    }
    buffer.resize(bufferSize);
  }
  api.close(h);
  return 0;
}
