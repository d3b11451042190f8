// The event record layout: building and parsing in both string forms, and
// refusing records that do not frame.
#include "platform/event_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "eventlog_world.h"

namespace {

using platform::EventRecordContent;

// Builds one record in narrow and in wide form and checks it at fixed little-endian offsets before
// parsing it, so that a layout mistake shared by builder and parser still shows.
TEST(EventRecord, BuildsTheWindowsLayoutAndParsesItBack) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    std::vector<unsigned char> r = eventlogtest::makeRecord(u"Src", 0xc0000007, {u"alpha", u"", u"b\u00e9"}, wide, 2, 42);
    ASSERT_EQ(0u, r.size() % 4);
    EXPECT_EQ(r.size(), platform::readLe32(r.data()));
    EXPECT_EQ(r.size(), platform::readLe32(r.data() + r.size() - 4));
    EXPECT_EQ(platform::kEventRecordSignature, platform::readLe32(r.data() + 4));
    // Looks at the bytes in memory without readLe32, so a byte order swapped in both the constant
    // and the reader would be caught.
    EXPECT_EQ(0, std::memcmp(r.data() + 4, "LfLe", 4));
    EXPECT_EQ(42u, platform::readLe32(r.data() + 8));
    EXPECT_EQ(0xc0000007u, platform::readLe32(r.data() + 20));
    EXPECT_EQ(2, platform::readLe16(r.data() + 24));
    EXPECT_EQ(3, platform::readLe16(r.data() + 26));
    // The source name begins right after the fixed part.
    EXPECT_EQ('S', r[56]);
    // In wide form 'S' takes two bytes, 0x53 and 0; in narrow form the next letter follows at
    // once.
    EXPECT_EQ(wide ? 0 : 'r', r[57]);

    EventRecordContent c;
    ASSERT_TRUE(platform::parseEventRecord(r.data(), r.size(), wide, &c));
    EXPECT_EQ(u"Src", c.sourceName);
    EXPECT_EQ(u"HOST", c.computerName);
    ASSERT_EQ(3u, c.strings.size());
    EXPECT_EQ(u"alpha", c.strings[0]);
    EXPECT_EQ(u"", c.strings[1]);
    EXPECT_EQ(u"b\u00e9", c.strings[2]);
  }
}

TEST(EventRecord, NarrowFormReplacesCharactersBeyondOneByte) {
  // U+4E2D does not fit one byte and becomes '?', while U+00E9 in the test above survives the
  // narrow form.
  std::vector<unsigned char> r = eventlogtest::makeRecord(u"S", 1, {u"\u4e2dx"}, false);
  EventRecordContent c;
  ASSERT_TRUE(platform::parseEventRecord(r.data(), r.size(), false, &c));
  EXPECT_EQ(u"?x", c.strings.at(0));
}

TEST(EventRecord, RefusesRecordsThatDoNotFrame) {
  const std::vector<unsigned char> good = eventlogtest::makeRecord(u"S", 1, {u"one", u"two"}, true);
  // Each case breaks one rule of a good record. The cut-short case keeps the true length and hands
  // over 4 bytes fewer. The data length 0xfffffff0 can wrap a 32-bit sum: plus 0x100 it gives
  // 0xf0.
  struct Case {
    const char* what;
    std::size_t at;  // where a 32-bit value is put
    std::uint32_t value;
    std::size_t size;  // bytes handed over (0: all)
  } cases[] = {
      {"length beyond the bytes", 0, 0x10000, 0},
      {"length below the minimum", 0, 8, 0},
      {"signature", 4, 0x12345678, 0},
      {"trailing length differs", good.size() - 4, 12, 0},
      {"cut short", 0, static_cast<std::uint32_t>(good.size()), good.size() - 4},
      {"string offset beyond the record", 36, 0x7fffffff, 0},
      {"more strings than the record holds", 26, 0x00000fff, 0},
      {"data outside the record", 48, 0xfffffff0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<unsigned char> r = good;
    // Stored in little-endian order. At offset 26 the low half makes the string count 4095, and
    // the zero high half overwrites the two bytes behind it.
    r[k.at] = static_cast<unsigned char>(k.value);
    r[k.at + 1] = static_cast<unsigned char>(k.value >> 8);
    r[k.at + 2] = static_cast<unsigned char>(k.value >> 16);
    r[k.at + 3] = static_cast<unsigned char>(k.value >> 24);
    EventRecordContent c;
    EXPECT_FALSE(platform::parseEventRecord(r.data(), k.size ? k.size : r.size(), true, &c));
  }
}

TEST(EventRecord, Utf8ArgumentsBecomeUtf16) {
  EXPECT_EQ(u"a\u00e9\u4e2d", platform::utf16FromUtf8("a\xc3\xa9\xe4\xb8\xad"));
  // U+1F600 needs a surrogate pair: less 0x10000 it is 0xF600, whose upper ten bits give 0xD83D
  // and lower ten 0xDE00.
  EXPECT_EQ(std::u16string({char16_t(0xd83d), char16_t(0xde00)}),
            platform::utf16FromUtf8("\xf0\x9f\x98\x80"));
  // A byte that is no valid sequence stands for itself.
  EXPECT_EQ(u"\u00e9x", platform::utf16FromUtf8("\xe9x"));
}

}  // namespace
