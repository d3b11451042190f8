/*
 * Checks the byte stream derived from a key text and the XOR mask that applies it to a record,
 * including the wrap after 5000 bytes.
 */
#include "tsend/key_stream.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyStream, BytesFromTheKeyWithoutWhiteSpace) {
  tsend::KeyStream key;
  ASSERT_TRUE(key.build(" a\tb\nc "));  // T = "abc", L = 3
  // Byte n is T[n % L] XOR (L + n) % 256. For n = 4 that is T[1] = 'b' and 3 + 4 = 7.
  EXPECT_EQ(key.byte(0), 'a' ^ 3);
  EXPECT_EQ(key.byte(4), 'b' ^ 7);
  EXPECT_EQ(key.byte(300), 'a' ^ (303 % 256));
  EXPECT_EQ(key.byte(4999), "abc"[4999 % 3] ^ ((3 + 4999) % 256));
  EXPECT_FALSE(key.build(" \t\r\n\v\f"));
}

TEST(KeyStream, MaskStartsAtTheRecordLengthAndWraps) {
  tsend::KeyStream key;
  ASSERT_TRUE(key.build("k"));
  const struct {
    std::size_t length;
    std::size_t firstKeyByte;
  } cases[] = {{1, 1}, {21, 21}, {4999, 4999}, {5000, 0}, {5001, 0}};
  for (const auto& c : cases) {
    // Masking zero bytes leaves the key bytes themselves in the record, so they can be compared
    // directly. With length 4999 the first is key byte 4999 and the second is key byte 0.
    std::string record(c.length, '\0');
    key.mask(&record);
    EXPECT_EQ(static_cast<std::uint8_t>(record[0]), key.byte(c.firstKeyByte)) << c.length;
    // Past byte 4999 the stream starts again at 0.
    const std::size_t wrapAt = 5000 - c.firstKeyByte;
    if (wrapAt < c.length) {
      EXPECT_EQ(static_cast<std::uint8_t>(record[wrapAt]), key.byte(0)) << c.length;
    }
    key.mask(&record);
    EXPECT_EQ(record, std::string(c.length, '\0')) << "masking twice gives the record back";
  }
}

}  // namespace
