// Parsing and building of the event log record layout.
#include "platform/event_record.h"

namespace platform {

namespace {

// Overwrites four bytes in place, low byte first; the vector must already reach at + 4.
void putLe32(std::vector<unsigned char>* out, std::size_t at, std::uint32_t v) {
  (*out)[at] = static_cast<unsigned char>(v);
  (*out)[at + 1] = static_cast<unsigned char>(v >> 8);
  (*out)[at + 2] = static_cast<unsigned char>(v >> 16);
  (*out)[at + 3] = static_cast<unsigned char>(v >> 24);
}

void putLe16(std::vector<unsigned char>* out, std::size_t at, std::uint16_t v) {
  (*out)[at] = static_cast<unsigned char>(v);
  (*out)[at + 1] = static_cast<unsigned char>(v >> 8);
}

// Appends the text with its terminating zero, as UTF-16LE or as one byte per unit. The narrow form
// keeps units up to 0xff and turns larger ones into '?', so it can lose text.
void appendString(std::vector<unsigned char>* out, const std::u16string& s, bool wide) {
  for (char16_t u : s) {
    if (wide) {
      out->push_back(static_cast<unsigned char>(u & 0xff));
      out->push_back(static_cast<unsigned char>(u >> 8));
    } else {
      out->push_back(u > 0xff ? static_cast<unsigned char>('?') : static_cast<unsigned char>(u));
    }
  }
  out->push_back(0);
  if (wide) out->push_back(0);
}

// Fills with zeros up to the next multiple of four; a size that is one already stays.
void pad4(std::vector<unsigned char>* out) {
  while (out->size() % 4 != 0) out->push_back(0);
}

// Reads one zero-terminated string at *pos, not beyond end; moves *pos past
// its zero (or to end when there is none).
std::u16string takeString(const unsigned char* data, std::size_t* pos, std::size_t end, bool wide) {
  std::u16string s;
  std::size_t step = wide ? 2 : 1;
  // A wide read needs two whole bytes before end; a single odd byte left there is dropped when
  // *pos is set to end.
  while (*pos + step <= end) {
    char16_t u = wide ? static_cast<char16_t>(readLe16(data + *pos)) : static_cast<char16_t>(data[*pos]);
    *pos += step;
    if (u == 0) return s;
    s.push_back(u);
  }
  *pos = end;
  return s;
}

}  // namespace

bool readEventRecordHeader(const unsigned char* data, std::size_t size, EventRecordHeader* h) {
  if (size < kEventRecordHeaderSize) return false;
  h->length = readLe32(data);
  h->recordNumber = readLe32(data + 8);
  h->timeGenerated = readLe32(data + 12);
  h->timeWritten = readLe32(data + 16);
  h->eventId = readLe32(data + 20);
  h->eventType = readLe16(data + 24);
  h->numStrings = readLe16(data + 26);
  h->eventCategory = readLe16(data + 28);
  h->closingRecordNumber = readLe32(data + 32);
  h->stringOffset = readLe32(data + 36);
  h->userSidLength = readLe32(data + 40);
  h->userSidOffset = readLe32(data + 44);
  h->dataLength = readLe32(data + 48);
  h->dataOffset = readLe32(data + 52);
  return true;
}

// The size is checked before any field is read, and the length before it is used to find the
// record's last four bytes, which must repeat it. size may exceed length, so a buffer holding
// several records can be tested at its first one.
bool isWellFormedEventRecord(const unsigned char* data, std::size_t size) {
  if (size < kEventRecordMinSize) return false;
  std::uint32_t length = readLe32(data);
  if (length < kEventRecordMinSize || length > size || length % 4 != 0) return false;
  if (readLe32(data + 4) != kEventRecordSignature) return false;
  return readLe32(data + length - 4) == length;
}

// "wide" must match the form the record was built in. A failure after the first check leaves *c
// partly filled, so its contents count only when this returns true.
bool parseEventRecord(const unsigned char* data, std::size_t size, bool wide, EventRecordContent* c) {
  if (!isWellFormedEventRecord(data, size)) return false;
  EventRecordHeader& h = c->header;
  readEventRecordHeader(data, size, &h);
  const std::size_t end = h.length - 4;  // the trailing length is no content
  std::size_t pos = kEventRecordHeaderSize;
  c->sourceName = takeString(data, &pos, end, wide);
  c->computerName = takeString(data, &pos, end, wide);
  c->strings.clear();
  if (h.numStrings > 0) {
    // Strings may not start inside the fixed header or beyond the content. An offset equal to end
    // passes here but fails in the loop.
    if (h.stringOffset < kEventRecordHeaderSize || h.stringOffset > end) return false;
    pos = h.stringOffset;
    for (std::uint16_t i = 0; i < h.numStrings; ++i) {
      // Fails when numStrings promises more strings than the content holds, instead of adding
      // empty ones.
      if (pos >= end) return false;
      c->strings.push_back(takeString(data, &pos, end, wide));
    }
  }
  c->userSid.clear();
  if (h.userSidLength > 0) {
    // The offset is tested first, so end - userSidOffset cannot go below zero; adding the two
    // 32-bit fields instead could wrap. The data check below works the same way.
    if (h.userSidOffset > end || h.userSidLength > end - h.userSidOffset) return false;
    c->userSid.assign(reinterpret_cast<const char*>(data + h.userSidOffset), h.userSidLength);
  }
  c->data.clear();
  if (h.dataLength > 0) {
    if (h.dataOffset > end || h.dataLength > end - h.dataOffset) return false;
    c->data.assign(reinterpret_cast<const char*>(data + h.dataOffset), h.dataLength);
  }
  return true;
}

// Lays out the header, the two names, padding, SID, strings, data, padding and the repeated
// length. The length, string count, sizes and offsets come from the contents, and the values
// c.header holds for them are ignored.
std::vector<unsigned char> buildEventRecord(const EventRecordContent& c, bool wide) {
  // The header stays zero until the variable parts are in place, because its offsets and length
  // are known only then.
  std::vector<unsigned char> out(kEventRecordHeaderSize, 0);
  appendString(&out, c.sourceName, wide);
  appendString(&out, c.computerName, wide);
  pad4(&out);
  const std::uint32_t sidOffset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), c.userSid.begin(), c.userSid.end());
  const std::uint32_t stringOffset = static_cast<std::uint32_t>(out.size());
  for (const std::u16string& s : c.strings) appendString(&out, s, wide);
  const std::uint32_t dataOffset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), c.data.begin(), c.data.end());
  pad4(&out);
  // The length counts its own trailing copy: 100 bytes so far give 104, and the copy goes to
  // offset 100.
  const std::uint32_t length = static_cast<std::uint32_t>(out.size() + 4);
  out.resize(length, 0);

  const EventRecordHeader& h = c.header;
  putLe32(&out, 0, length);
  putLe32(&out, 4, kEventRecordSignature);
  putLe32(&out, 8, h.recordNumber);
  putLe32(&out, 12, h.timeGenerated);
  putLe32(&out, 16, h.timeWritten);
  putLe32(&out, 20, h.eventId);
  putLe16(&out, 24, h.eventType);
  putLe16(&out, 26, static_cast<std::uint16_t>(c.strings.size()));
  putLe16(&out, 28, h.eventCategory);
  putLe16(&out, 30, 0);
  putLe32(&out, 32, h.closingRecordNumber);
  putLe32(&out, 36, stringOffset);
  putLe32(&out, 40, static_cast<std::uint32_t>(c.userSid.size()));
  // A missing SID gets offset 0, while the string and data offsets are written even when those
  // parts are empty.
  putLe32(&out, 44, c.userSid.empty() ? 0 : sidOffset);
  putLe32(&out, 48, static_cast<std::uint32_t>(c.data.size()));
  putLe32(&out, 52, dataOffset);
  putLe32(&out, length - 4, length);
  return out;
}

namespace {

// Picks the shortest form by range, with six bits in each continuation byte: 0x20ac becomes e2 82
// ac.
void appendUtf8(std::uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out->push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

}  // namespace

std::string utf8FromUtf16(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xd800 && cp <= 0xdbff && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] <= 0xdfff) {
      // Each half carries ten bits above 0x10000: d83d de00 gives 0x10000 + 0xf400 + 0x200 =
      // 0x1f600. The second unit is then skipped.
      cp = 0x10000 + ((cp - 0xd800) << 10) + (text[i + 1] - 0xdc00);
      ++i;
    } else if (cp >= 0xd800 && cp <= 0xdfff) {
      // A surrogate without its partner has no valid UTF-8 form, so the replacement character
      // stands in for it.
      cp = 0xfffd;
    }
    appendUtf8(cp, &out);
  }
  return out;
}

// Gives the longest length up to max that splits no sequence. For the bytes 61 c3 a9 and max 2,
// the byte at 2 is a continuation, so the cut moves back to 1.
std::size_t utf8CutLength(const std::string& text, std::size_t max) {
  if (text.size() <= max) return text.size();
  std::size_t n = max;
  // Back over continuation bytes to the start of the sequence the cut
  // falls in; that sequence is left out whole.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80) --n;
  return n;
}

// Decodes strictly, but never fails: a byte that starts no valid sequence becomes the unit of the
// same value, so a lone e9 gives U+00E9.
std::u16string utf16FromUtf8(const std::string& text) {
  std::u16string out;
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Checks the bound as well, so a sequence cut off by the end of the text counts as invalid.
  auto cont = [&](std::size_t k) {
    return k < n && (static_cast<unsigned char>(text[k]) & 0xc0) == 0x80;
  };
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = 0;
    std::size_t len = 0;
    if (b < 0x80) {
      cp = b, len = 1;
    } else if (b >= 0xc2 && b <= 0xdf && cont(i + 1)) {
      cp = ((b & 0x1fu) << 6) | (text[i + 1] & 0x3f), len = 2;
    } else if (b >= 0xe0 && b <= 0xef && cont(i + 1) && cont(i + 2)) {
      cp = ((b & 0x0fu) << 12) | ((text[i + 1] & 0x3fu) << 6) | (text[i + 2] & 0x3f), len = 3;
      // Refuses overlong forms and encoded surrogates; len 0 sends the lead byte to the fallback
      // below.
      if (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff)) len = 0;
    } else if (b >= 0xf0 && b <= 0xf4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      cp = ((b & 0x07u) << 18) | ((text[i + 1] & 0x3fu) << 12) | ((text[i + 2] & 0x3fu) << 6) |
           (text[i + 3] & 0x3f);
      len = 4;
      if (cp < 0x10000 || cp > 0x10ffff) len = 0;
    }
    if (len == 0) {
      out.push_back(static_cast<char16_t>(b));
      // Moves on one byte only, so the bytes after a bad lead are tried afresh: ed a0 80 yields
      // three units.
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // Splits the rest into two ten-bit halves: 0x1f600 leaves 0xf600, giving d83d and de00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xd800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + (cp & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

}  // namespace platform
