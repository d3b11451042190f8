// The Windows event log record (EVENTLOGRECORD) as ReadEventLog hands it
// over: parsed from and built into bytes, little-endian, so the same code
// serves the Windows build, the host event log store and the tools.
//
// Layout of one record (offsets in bytes):
//    0 Length               4 'LfLe' signature       8 RecordNumber
//   12 TimeGenerated       16 TimeWritten           20 EventID
//   24 EventType (16)      26 NumStrings (16)       28 EventCategory (16)
//   30 ReservedFlags (16)  32 ClosingRecordNumber   36 StringOffset
//   40 UserSidLength       44 UserSidOffset         48 DataLength
//   52 DataOffset          56 SourceName, ComputerName (zero-terminated),
//   then the user SID on a 4-byte boundary, the strings, the data, padding
//   to a 4-byte boundary and the Length once more as the last 4 bytes.
// Strings are narrow (one byte per character) in the records of
// ReadEventLogA and wide (UTF-16, low byte first) in those of ReadEventLogW.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr std::uint32_t kEventRecordSignature = 0x654c664c;  // "LfLe"
constexpr std::size_t kEventRecordHeaderSize = 56;
// The smallest well-formed record: the header, two empty names and the
// trailing length.
constexpr std::size_t kEventRecordMinSize = kEventRecordHeaderSize + 4;

struct EventRecordHeader {
  std::uint32_t length = 0;
  std::uint32_t recordNumber = 0;
  std::uint32_t timeGenerated = 0;
  std::uint32_t timeWritten = 0;
  std::uint32_t eventId = 0;
  std::uint16_t eventType = 0;
  std::uint16_t numStrings = 0;
  std::uint16_t eventCategory = 0;
  std::uint32_t closingRecordNumber = 0;
  std::uint32_t stringOffset = 0;
  std::uint32_t userSidLength = 0;
  std::uint32_t userSidOffset = 0;
  std::uint32_t dataLength = 0;
  std::uint32_t dataOffset = 0;
};

// Reads the fixed part of the record that begins at data. Only the bytes
// are read; nothing is checked (size must be at least the header size,
// else false).
bool readEventRecordHeader(const unsigned char* data, std::size_t size, EventRecordHeader* header);

// True when the bytes hold one whole record: a length from the minimum up
// to size, the signature, and the trailing length equal to the first.
bool isWellFormedEventRecord(const unsigned char* data, std::size_t size);

// A record's content in a neutral form: strings as UTF-16 code units
// whatever form the record had (a narrow byte becomes the unit of the same
// value).
struct EventRecordContent {
  EventRecordHeader header;  // length and offsets are set by the builder
  std::u16string sourceName;
  std::u16string computerName;
  std::vector<std::u16string> strings;
  std::string userSid;  // raw bytes
  std::string data;     // raw bytes
};

// Parses a well-formed record. Every offset and string is kept inside the
// record: a string that runs to the record's end without its zero ends
// there, a string count that the record cannot hold, or a SID or data area
// outside it, makes the parse fail.
bool parseEventRecord(const unsigned char* data, std::size_t size, bool wide, EventRecordContent* content);

// Builds the record bytes. In the narrow form a unit above 0xFF becomes '?'
// (what a conversion to a one-byte code page makes of a character it lacks).
std::vector<unsigned char> buildEventRecord(const EventRecordContent& content, bool wide);

// UTF-8 to UTF-16 for texts given on command lines; a byte that is not part
// of a valid sequence stands for the unit of its own value.
std::u16string utf16FromUtf8(const std::string& text);

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf8FromUtf16(const std::u16string& text);

// The length of the longest start of text, at most max bytes, that does not
// end inside a UTF-8 sequence (a cut there keeps the text valid UTF-8).
std::size_t utf8CutLength(const std::string& text, std::size_t max);

// Little-endian field access shared by the readers of the layout.
inline std::uint32_t readLe32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t readLe16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace platform
