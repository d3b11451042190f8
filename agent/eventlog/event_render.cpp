// Event record rendering: the string conversion, the message text from the
// message modules, cleaning, the description file and the event text.
#include "agent/eventlog/event_render.h"

#include "common/match.h"
#include "common/text.h"
#include "common/text_file.h"
#include "platform/env.h"
#include "platform/event_record.h"
#include "platform/files.h"
#include "platform/msgmodule.h"
#include "platform/registry.h"

namespace agent {

using platform::EventRecordHeader;
using platform::readEventRecordHeader;
using platform::kEventRecordHeaderSize;

const char* const kEventlogRegistryKey = "SYSTEM\\CurrentControlSet\\Services\\Eventlog";

namespace {

const char* const kNoDataText = "No data available.";
// messageText looks for the "%s" here and puts the string in its place; without it the replace
// would throw std::out_of_range.
const char* const kUnicodeStringForm = "cs://uni(%s)//";

// The codes that event 560 texts carry in place of access names.
const struct {
  const char* code;
  const char* name;
} kAccessNames[] = {
    {"%%1537", "Delete"},    {"%%1538", "ReadControl"}, {"%%1541", "Synchronize"}, {"%%4416", "ReadData"},
    {"%%4417", "WriteData"}, {"%%4418", "AppendData"},  {"%%4419", "ReadEA"},      {"%%4420", "WriteEA"},
    {"%%4423", "ReadAttrib"}, {"%%4424", "WriteAttrib"},
};
constexpr int kAccessEventNumber = 560;

// Only an ASCII letter changes, so a name that starts with a UTF-8 sequence keeps its first byte.
void capitalise(std::string* s) {
  if (!s->empty() && (*s)[0] >= 'a' && (*s)[0] <= 'z') (*s)[0] = static_cast<char>((*s)[0] - 'a' + 'A');
}

bool isPrintableAscii(unsigned char c) { return c >= 0x20 && c <= 0x7e; }

std::string cut(std::string s, std::size_t max) {
  if (s.size() > max) s.resize(max);
  return s;
}

// The message module of a source: the first path of its EventMessageFile
// list that names an existing file and loads. nullptr when there is none.
platform::MessageModule loadSourceModule(const std::string& logName, const std::string& sourceName) {
  std::string key = std::string(kEventlogRegistryKey) + "\\" + logName + "\\" + sourceName;
  platform::RegistryKey k = platform::openLocalMachineKey(key);
  if (!k) return nullptr;
  std::string files;
  bool have = platform::queryStringValue(k, "EventMessageFile", kEventMessageFileMax, &files);
  // The value has been copied into files, so the key is closed here, ahead of every return below.
  platform::closeKey(k);
  if (!have || files.empty()) return nullptr;
  // Variables such as %SystemRoot% are expanded before the list is split, so each path is tested
  // in its final form.
  files = platform::expandEnvironment(files, kEventMessageFileMax);
  std::string::size_type start = 0;
  // With "a.dll;b.dll" (11 characters) start goes 0, 6, 12 and the loop ends. After a trailing
  // semicolon start equals the size, which gives one empty path that is skipped.
  while (start <= files.size()) {
    std::string::size_type end = files.find(';', start);
    if (end == std::string::npos) end = files.size();
    std::string path = files.substr(start, end - start);
    if (!path.empty() && platform::fileExists(path)) {
      platform::MessageModule m = platform::loadMessageModule(path);
      if (m) return m;
    }
    start = end + 1;
  }
  return nullptr;
}

}  // namespace

std::string hexEscape(unsigned char byte) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "[%2.2x]", byte);
  return buf;
}

std::string convertRecordString(const unsigned char* record, std::size_t size, std::size_t offset, bool wide,
                                std::size_t bufferChars, std::size_t* next) {
  std::string out;
  // A bufferChars of 0 would wrap around to a huge limit, so it is treated as room for nothing.
  const std::size_t max = bufferChars > 0 ? bufferChars - 1 : 0;
  std::size_t pos = offset;
  if (!wide) {
    while (pos < size && record[pos] != 0) {
      // Bytes past the limit are dropped but still scanned, so that *next lands behind the
      // terminating zero and not in the middle of this string.
      if (out.size() < max) out.push_back(static_cast<char>(record[pos]));
      ++pos;
    }
    *next = pos < size ? pos + 1 : size;
    return out;
  }
  while (pos + 2 <= size) {
    // The low byte comes first in the record but second in the escapes: the bytes ac 20 give
    // "[20][ac]".
    unsigned char low = record[pos];
    unsigned char high = record[pos + 1];
    pos += 2;
    if (low == 0 && high == 0) {
      *next = pos;
      return out;
    }
    // A piece that does not fit whole is left out, and so is all after it.
    std::string piece = high != 0 ? hexEscape(high) + hexEscape(low) : std::string(1, static_cast<char>(low));
    if (out.size() + piece.size() <= max) out += piece;
  }
  *next = size;
  return out;
}

std::string utf8RecordString(const unsigned char* record, std::size_t size, std::size_t offset,
                             std::size_t bufferChars, std::size_t* next) {
  std::u16string units;
  std::size_t pos = offset;
  *next = size;
  // A single byte left at the end of the record is no whole unit and is ignored; *next then stays
  // at size.
  while (pos + 2 <= size) {
    // Putting the unit together from two bytes works at any offset, where a char16_t pointer would
    // need an aligned one.
    const char16_t unit = static_cast<char16_t>(record[pos] | (record[pos + 1] << 8));
    pos += 2;
    if (unit == 0) {
      *next = pos;
      break;
    }
    units.push_back(unit);
  }
  std::string out = platform::utf8FromUtf16(units);
  // The limit counts UTF-8 bytes, not units, so the cut can only be made after the conversion.
  out.resize(platform::utf8CutLength(out, bufferChars > 0 ? bufferChars - 1 : 0));
  return out;
}

std::string cleanFormattedUtf8Text(const std::string& text, bool unicode) {
  std::string out;
  std::size_t i = 0;
  // The size is tested before each append, so an escape started at 1018 bytes ends at 1022. The
  // index outlives the loop because the check below needs to know where it stopped.
  for (; i < text.size() && out.size() < kCleanedTextMax; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 || isPrintableAscii(c)) {
      out += static_cast<char>(c);
    } else if (common::isWhiteSpace(static_cast<char>(c), unicode)) {
      out += ' ';
    } else {
      out += hexEscape(c);
    }
  }
  // The limit may fall inside a character: its bytes are left out whole.
  if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) {
    // Steps back over the continuation bytes to the lead byte. If out ends in e2 82 and the next
    // byte is ac, lead stops just behind e2 and both bytes are removed.
    std::size_t lead = out.size();
    while (lead > 0 && (static_cast<unsigned char>(out[lead - 1]) & 0xc0) == 0x80) --lead;
    if (lead > 0 && static_cast<unsigned char>(out[lead - 1]) >= 0xc0) out.resize(lead - 1);
  }
  return out;
}

std::string cleanFormattedText(const std::string& text, bool unicode) {
  std::string out;
  // One round can add two escapes, so the result may reach 1018 + 8 = 1026 characters.
  for (std::size_t i = 0; i < text.size() && out.size() < kCleanedTextMax; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      out += hexEscape(c);
      // The byte after it belongs to the same character. At the end of the
      // text there is none, and nothing beyond the text is read.
      if (i + 1 < text.size()) out += hexEscape(static_cast<unsigned char>(text[++i]));
    } else if (common::isWhiteSpace(static_cast<char>(c), unicode)) {
      // Each white-space byte gives its own blank; runs of them are collapsed later, in render.
      out += ' ';
    } else if (isPrintableAscii(c)) {
      out += static_cast<char>(c);
    } else {
      out += hexEscape(c);
    }
  }
  return out;
}

void replaceAccessCodes(std::string* text) {
  for (const auto& a : kAccessNames) {
    std::string::size_type at = text->find(a.code);
    if (at == std::string::npos) continue;
    std::string code(a.code), name(a.name);
    // A longer name may not push the text to the limit: "ReadControl" for "%%1538" adds 5, so a
    // text of 2492 becomes 2497 and is changed, while one of 2493 is left alone. The other codes
    // are still tried.
    if (text->size() - code.size() + name.size() >= kEventTextMax) continue;
    text->replace(at, code.size(), name);
  }
}

void DescriptionTable::read() {
  entries_.clear();
  // A file that cannot be opened gives no entries; of one that fails to
  // read, what was read counts.
  std::string content;
  common::readWholeFile(path_, &content);
  // The file is read as text: a carriage return before a line feed is
  // dropped; every other byte is content.
  const std::string text = common::dropCarriageReturnsBeforeLineFeeds(content);

  std::size_t i = 0;
  const std::size_t end = text.size();
  // The description file uses the configuration's white-space set.
  auto space = [](char c) { return common::isWhiteSpace(c, false); };
  for (;;) {
    while (i < end && space(text[i])) ++i;
    if (i == end) break;
    Entry e;
    while (i < end && !space(text[i])) {
      // A longer key is cut to 48 characters but read to its end, so its tail does not become part
      // of the description.
      if (e.key.size() < kDescriptionKeyMax) e.key += text[i];
      ++i;
    }
    // The line feed is left in place for the white-space skip of the next round; going on past it
    // here would take the next line as this key's description.
    if (i == end || text[i] == '\n') continue;  // a key without description
    while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (i < end && text[i] != '\n') {
      if (e.description.size() < kDescriptionMax) e.description += text[i];
      ++i;
    }
    // A key followed only by blanks is stored with an empty description, which render treats like
    // no description at all.
    entries_.push_back(e);
  }
}

std::string DescriptionTable::lookup(const std::string& key) {
  platform::FileStatus st;
  // A missing file gives no description, but the entries and their time are kept and serve again
  // if the file returns with the same time.
  if (!platform::fileStatus(path_, &st)) return std::string();
  // Any difference counts, not just a newer time, so putting back an older file is noticed too.
  if (!loaded_ || st.modifyTime != modifyTime_) {
    // The time is taken from before the read, so a file that gets a later time while it is being
    // read is read again at the next lookup.
    modifyTime_ = st.modifyTime;
    loaded_ = true;
    read();
  }
  for (const Entry& e : entries_) {
    // The first entry with the key decides, even when its description is empty; later duplicates
    // are not reached.
    if (e.key != key) continue;
    std::string::size_type b = e.description.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    std::string::size_type last = e.description.find_last_not_of(" \t");
    return e.description.substr(b, last - b + 1);
  }
  return std::string();
}

std::string EventRenderer::messageText(const std::string& logName, const std::string& sourceName,
                                       const unsigned char* record, std::size_t size) {
  const bool unicode = config_.settings.unicode;
  const bool utf8 = config_.settings.utf8EventTexts();
  EventRecordHeader h;
  if (!readEventRecordHeader(record, size, &h)) return kNoDataText;

  std::vector<std::string> strings;
  std::size_t offset = h.stringOffset;
  // Each call moves offset behind the string it read. A count larger than the record really holds
  // ends the loop once offset reaches size.
  for (std::size_t i = 0; i < h.numStrings && i < kMaxInsertionStrings && offset < size; ++i) {
    std::string s = utf8 ? utf8RecordString(record, size, offset, kInsertionStringBuffer, &offset)
                         : convertRecordString(record, size, offset, unicode, kInsertionStringBuffer, &offset);
    // UTF-8 texts carry every character as it is: nothing to mark.
    if (unicode && !utf8 && common::keywordMatch("[??]", s)) {
      std::string wrapped(kUnicodeStringForm);
      // The string is inserted as plain data, so percent signs inside it are not interpreted.
      wrapped.replace(wrapped.find("%s"), 2, s);
      s = wrapped;
    }
    strings.push_back(s);
  }

  bool formatted = false;
  std::string text;
  // The module is looked up, loaded and freed again for every record; nothing is cached between
  // calls.
  platform::MessageModule module = loadSourceModule(logName, sourceName);
  if (module) {
    formatted = utf8 ? platform::formatModuleMessageUtf8(module, h.eventId, strings, kFormatBufferChars, &text)
                     : platform::formatModuleMessage(module, h.eventId, strings, kFormatBufferChars, &text);
    platform::freeMessageModule(module);
  }
  std::string result =
      formatted ? (utf8 ? cleanFormattedUtf8Text(text, unicode) : cleanFormattedText(text, unicode)) : std::string();

  // Only a failed formatting falls back to the joined strings. A message that was formatted but
  // came out empty goes straight to the "No data" text.
  if (!formatted && result.empty()) {
    for (const std::string& s : strings) {
      // The blank is counted too: at 1000 characters a string of 22 still fits (1023), one of 23
      // ends the joining. A first string of 1023 or more leaves the result empty.
      if (result.size() + s.size() + 1 >= kJoinedStringsLimit) break;
      result += s;
      result += ' ';
    }
  }
  if (result.empty()) result = kNoDataText;
  return result;
}

std::string EventRenderer::render(const std::string& logName, const unsigned char* record, std::size_t size) {
  const bool unicode = config_.settings.unicode;
  const bool utf8 = config_.settings.utf8EventTexts();
  EventRecordHeader h;
  if (!readEventRecordHeader(record, size, &h)) return std::string();
  // The low 16 bits are the number shown: 0x40001B7C gives 7036. messageText formats with the
  // whole identifier, since message modules are keyed by all 32 bits.
  const int eventNumber = static_cast<int>(h.eventId & 0xffff);

  std::size_t next = 0;
  std::string source = utf8 ? utf8RecordString(record, size, kEventRecordHeaderSize, kSourceNameBuffer, &next)
                            : convertRecordString(record, size, kEventRecordHeaderSize, unicode, kSourceNameBuffer, &next);
  // The key uses the log name as the table holds it, before it is capitalised, because lookup
  // compares exactly.
  std::string description = descriptions_.lookup(logName + "." + std::to_string(eventNumber));
  // The source name must still be in its recorded form here, as it becomes part of the registry
  // path; it is capitalised only afterwards.
  std::string message = messageText(logName, source, record, size);

  std::string log = logName;
  capitalise(&log);
  capitalise(&source);

  std::string text = log + " " + std::to_string(eventNumber) + ": " + source + ": ";
  // A description that matches the message is left out, so the text does not say the same thing
  // twice.
  if (description.empty() || common::textMatch(description, message)) {
    text += message;
  } else {
    text += description + " - " + message;
  }
  text = common::collapseWhiteSpace(utf8 ? text.substr(0, platform::utf8CutLength(text, kEventTextMax)) : cut(text, kEventTextMax),
                                    unicode);
  // This runs after the cut, so a code cut in half is not replaced, and replaceAccessCodes itself
  // keeps the text within the limit.
  if (eventNumber == kAccessEventNumber) replaceAccessCodes(&text);
  return text;
}

}  // namespace agent
