// Event record rendering: one event log record into the event text the
// agent sends, "Log 7036: Source: message" or, with a description from the
// description file, "Log 528: Source: description - message".
//
// The message comes from the source's message modules (the registry value
// EventMessageFile), formatted with the record's insertion strings; every
// byte that is not printable ASCII is written as a hex escape "[e9]".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "agent/config/config.h"

namespace agent {

constexpr std::size_t kEventTextMax = 2498;
constexpr std::size_t kSourceNameBuffer = 100;       // at most 99 characters
constexpr std::size_t kInsertionStringBuffer = 2500;  // at most 2499 characters each
constexpr std::size_t kMaxInsertionStrings = 63;
constexpr std::size_t kEventMessageFileMax = 1040;
constexpr std::size_t kFormatBufferChars = 1024;
constexpr std::size_t kCleanedTextMax = 1019;
constexpr std::size_t kJoinedStringsLimit = 1024;  // the joined strings stay below this
constexpr std::size_t kDescriptionKeyMax = 48;
constexpr std::size_t kDescriptionMax = 1022;

// The registry key under which the event logs and their sources are listed.
extern const char* const kEventlogRegistryKey;  // "SYSTEM\CurrentControlSet\Services\Eventlog"

// "[" + two lower-case hex digits + "]".
std::string hexEscape(unsigned char byte);

// The string conversion: the zero-terminated string at offset in the record
// (which is size bytes long), into at most bufferChars - 1 characters.
// Narrow: the bytes as they are. Wide: a character with a high byte gives
// the escapes of its high and low bytes, otherwise its low byte. *next is
// where the following string begins. Nothing beyond size is read: a string
// without its zero ends at the record's end.
std::string convertRecordString(const unsigned char* record, std::size_t size, std::size_t offset, bool wide,
                                std::size_t bufferChars, std::size_t* next);

// The UTF-8 form of the wide string at offset, for UTF-8 event texts: at
// most bufferChars - 1 bytes, never ending inside a character. *next as
// above.
std::string utf8RecordString(const unsigned char* record, std::size_t size, std::size_t offset,
                             std::size_t bufferChars, std::size_t* next);

// Cleaning of a formatted UTF-8 message: bytes of 0x80 and up (the UTF-8
// sequences) stay, white space becomes one blank, printable ASCII stays,
// any other byte gives its escape; at most about 1019 bytes, cut between
// characters.
std::string cleanFormattedUtf8Text(const std::string& text, bool unicode);

// Cleaning of a formatted message: bytes of 0x80 and up give their escape
// and that of the byte after them, white space one blank, printable ASCII
// itself, any other byte its escape; at most about 1019 characters.
std::string cleanFormattedText(const std::string& text, bool unicode);

// Replaces the first occurrence of each of the ten access codes of event 560
// texts ("%%1537" ... "%%4424") by its name, each only when the text stays
// shorter than 2498 characters.
void replaceAccessCodes(std::string* text);

// The description file (program name + ".dat"): lines of a key ("Log.N")
// and a description. Read when first needed and again whenever its
// modification time changes; a missing file gives no descriptions.
class DescriptionTable {
 public:
  explicit DescriptionTable(std::string path) : path_(std::move(path)) {}
  // The description of key (compared exactly), blanks at its ends removed;
  // empty when there is none.
  std::string lookup(const std::string& key);

 private:
  struct Entry {
    std::string key;
    std::string description;
  };
  void read();

  std::string path_;
  bool loaded_ = false;
  std::int64_t modifyTime_ = 0;
  std::vector<Entry> entries_;
};

class EventRenderer {
 public:
  // The configuration is read at every record (Unicode mode may be switched
  // on by a reload).
  EventRenderer(const AgentConfig& config, std::string descriptionFile)
      : config_(config), descriptions_(std::move(descriptionFile)) {}

  // The event text of one record of the log logName (the name as the
  // monitor table holds it). size is the record's length.
  std::string render(const std::string& logName, const unsigned char* record, std::size_t size);

  // The message text alone: from the source's message modules, else the
  // joined insertion strings, else "No data available.".
  std::string messageText(const std::string& logName, const std::string& sourceName, const unsigned char* record,
                          std::size_t size);

 private:
  const AgentConfig& config_;
  DescriptionTable descriptions_;
};

}  // namespace agent
