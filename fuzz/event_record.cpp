// The event log record in both string forms: parsing any bytes, and the
// round trip. Property: building a record and parsing it gives the record
// back, in the narrow and the wide form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/event_record.h"
#include "fuzz_support.h"

namespace {

bool sameContent(const platform::EventRecordContent& a, const platform::EventRecordContent& b) {
  const platform::EventRecordHeader& x = a.header;
  const platform::EventRecordHeader& y = b.header;
  return x.recordNumber == y.recordNumber && x.timeGenerated == y.timeGenerated && x.timeWritten == y.timeWritten &&
         x.eventId == y.eventId && x.eventType == y.eventType && x.eventCategory == y.eventCategory &&
         x.closingRecordNumber == y.closingRecordNumber && a.sourceName == b.sourceName &&
         a.computerName == b.computerName && a.strings == b.strings && a.userSid == b.userSid && a.data == b.data;
}

// A text of UTF-16 units without zero units (they end a string), in the
// narrow form also without units above 0xFF.
std::u16string units(const std::string& bytes, bool wide) {
  std::u16string out;
  for (std::size_t i = 0; i < bytes.size(); i += wide ? 2 : 1) {
    char16_t u = static_cast<unsigned char>(bytes[i]);
    if (wide && i + 1 < bytes.size()) u = static_cast<char16_t>(u | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (u != 0) out += u;
  }
  return out;
}

void roundTrip(const platform::EventRecordContent& content, bool wide) {
  std::vector<unsigned char> bytes = platform::buildEventRecord(content, wide);
  FUZZ_PROPERTY(platform::isWellFormedEventRecord(bytes.data(), bytes.size()), "a built record is well formed");
  platform::EventRecordContent back;
  FUZZ_PROPERTY(platform::parseEventRecord(bytes.data(), bytes.size(), wide, &back), "a built record parses");
  FUZZ_PROPERTY(sameContent(content, back), std::string("the record came back changed, wide ") + (wide ? "1" : "0"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  // Any bytes, as a reader of the log hands them over.
  for (bool wide : {false, true}) {
    platform::EventRecordContent parsed;
    if (platform::isWellFormedEventRecord(data, size) && platform::parseEventRecord(data, size, wide, &parsed)) {
      roundTrip(parsed, wide);
    }
    platform::EventRecordHeader header;
    platform::readEventRecordHeader(data, size, &header);
  }

  // A record made from the input's pieces.
  fuzzsupport::Input input(data, size);
  const bool wide = input.flag();
  platform::EventRecordContent content;
  content.header.recordNumber = input.u32();
  content.header.timeGenerated = input.u32();
  content.header.timeWritten = input.u32();
  content.header.eventId = input.u32();
  content.header.eventType = input.u16();
  content.header.eventCategory = input.u16();
  content.header.closingRecordNumber = input.u32();
  content.sourceName = units(input.line(), wide);
  content.computerName = units(input.line(), wide);
  content.userSid = input.line();
  content.data = input.line();
  while (!input.empty() && content.strings.size() < 200) content.strings.push_back(units(input.line(), wide));
  roundTrip(content, wide);
  return 0;
}
