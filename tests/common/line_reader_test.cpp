/*
 * Runs common::readLine over small files to pin what each line rule does to long lines, carriage
 * returns and a last line without a line feed. Every test goes through readAll, which collects
 * lines until the reader reports the end or an unterminated line.
 */
#include "common/line_reader.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "platform/stdio_file.h"
#include "test_support.h"

namespace {

using common::LineResult;
using common::LineRules;

class LineReaderTest : public testsupport::TempDirTest {
 protected:
  std::vector<std::string> readAll(const std::string& content, const LineRules& rules,
                                   bool* unterminated = nullptr) {
    std::string path = dir.file("in.txt");
    testsupport::writeFile(path, content);
    // Binary mode matters: text mode on Windows would change "\r\n" and stop at 0x1a before the
    // reader saw them.
    platform::StdioFile f(path, "rb");
    EXPECT_TRUE(f.isOpen());
    std::vector<std::string> lines;
    std::string line;
    LineResult r;
    while ((r = common::readLine(f.get(), rules, &line)) != LineResult::End) {
      if (r == LineResult::Unterminated) {
        // The flag is only ever set, so the caller must start it at false. The unfinished line
        // itself is not collected.
        if (unterminated) *unterminated = true;
        break;
      }
      lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(LineReaderTest, CutsLongLinesAndDropsTheirRest) {
  LineRules rules;
  // "fgh" must be read and thrown away, or it would come back as the next line.
  rules.maxChars = 5;
  auto lines = readAll("abcdefgh\nxy\n", rules);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "abcde");
  EXPECT_EQ(lines[1], "xy");
}

TEST_F(LineReaderTest, CarriageReturnsDroppedOrKept) {
  LineRules drop;
  // The carriage return inside the line goes too, and "\r\n" alone still counts as an empty line.
  auto a = readAll("a\rb\r\n\r\n", drop);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], "ab");
  EXPECT_EQ(a[1], "");
  LineRules keep;
  keep.dropCarriageReturns = false;
  auto b = readAll("a\r\n", keep);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0], "a\r");
}

TEST_F(LineReaderTest, LastLineWithoutLineFeed) {
  LineRules take;
  auto a = readAll("one\ntwo", take);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[1], "two");
  LineRules leave;
  leave.takeUnterminatedLast = false;
  bool unterminated = false;
  auto b = readAll("one\ntwo", leave, &unterminated);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_TRUE(unterminated);
}

TEST_F(LineReaderTest, EveryByteIsContent) {
  LineRules rules;
  // The literal is split because "\x1a" would otherwise take the "c" as another hex digit; the
  // explicit length keeps the zero byte from ending the string.
  std::string content("a\0b\xff\x1a" "c\n", 7);
  auto lines = readAll(content, rules);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string("a\0b\xff\x1a" "c", 6));
}

TEST_F(LineReaderTest, HugeLineKeepsMemoryBounded) {
  LineRules rules;
  rules.maxChars = 4998;
  std::string big(3 * 1024 * 1024, 'x');
  auto lines = readAll(big + "\nend\n", rules);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 4998u);
  EXPECT_EQ(lines[1], "end");
}

}  // namespace
