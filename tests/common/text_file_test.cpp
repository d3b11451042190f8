// Whole small files and their text-mode line ends.
#include "common/text_file.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// A run of carriage returns loses just the one that touches the line feed, so "a\r\r\n" becomes
// "a\r\n". The NUL case needs explicit lengths, because a plain literal would end at the NUL.
TEST(TextFile, OnlyACarriageReturnBeforeALineFeedIsDropped) {
  const struct {
    std::string raw;
    std::string text;
  } cases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb", "a\rb"},
      {"a\r\r\n", "a\r\n"},
      {"a\r", "a\r"},
      {std::string("\0\r\n", 3), std::string("\0\n", 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(common::dropCarriageReturnsBeforeLineFeeds(c.raw), c.text) << c.raw;
}

class TextFileRead : public testsupport::TempDirTest {};

// The length 10 keeps the NUL and the 0xff byte in the sample. Carriage returns survive too, since
// reading does no line-end conversion.
TEST_F(TextFileRead, ReadsEveryByte) {
  const std::string bytes = std::string("one\r\ntwo\0\xff", 10) + std::string(10000, 'x');
  testsupport::writeFile(dir.file("f.txt"), bytes);
  std::string content = "old";
  EXPECT_TRUE(common::readWholeFile(dir.file("f.txt"), &content));
  EXPECT_EQ(content, bytes);
}

// A failed read still clears the caller's string, so old content cannot pass for the file's.
TEST_F(TextFileRead, AMissingFileIsEmptyAndFalse) {
  std::string content = "old";
  EXPECT_FALSE(common::readWholeFile(dir.file("none.txt"), &content));
  EXPECT_EQ(content, "");
}

}  // namespace
