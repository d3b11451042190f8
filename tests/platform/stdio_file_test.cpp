// The self-closing stdio stream: it closes when it goes, hands its stream
// over when moved, and says when a close lost data.
#include "platform/stdio_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "test_support.h"

namespace {

using platform::StdioFile;

class StdioFileTest : public testsupport::TempDirTest {};

TEST_F(StdioFileTest, ClosesWhenItGoesOutOfScope) {
  {
    StdioFile f(dir.file("a.txt"), "wb");
    ASSERT_TRUE(f.isOpen());
    std::fputs("buffered", f.get());  // stays in the stream's buffer until the close
  }
  EXPECT_EQ(testsupport::readFile(dir.file("a.txt")), "buffered");
}

TEST_F(StdioFileTest, AFileThatCannotBeOpenedIsNotOpen) {
  StdioFile f(dir.file("no-such-folder/a.txt"), "rb");
  EXPECT_FALSE(f.isOpen());
  EXPECT_FALSE(f);
  EXPECT_EQ(f.get(), nullptr);
  EXPECT_FALSE(f.close());
}

TEST_F(StdioFileTest, CloseSaysWhetherItClosedAndClosesOnce) {
  StdioFile f(dir.file("a.txt"), "wb");
  ASSERT_TRUE(f.isOpen());
  std::fputs("x", f.get());
  EXPECT_TRUE(f.close());
  EXPECT_FALSE(f.isOpen());
  EXPECT_FALSE(f.close());
  EXPECT_EQ(testsupport::readFile(dir.file("a.txt")), "x");
}

TEST_F(StdioFileTest, MovingHandsTheStreamOverAndAssigningClosesTheOldOne) {
  StdioFile first(dir.file("first.txt"), "wb");
  std::fputs("one", first.get());
  StdioFile moved(std::move(first));
  EXPECT_FALSE(first.isOpen());
  ASSERT_TRUE(moved.isOpen());
  std::fputs(" two", moved.get());

  moved = StdioFile(dir.file("second.txt"), "wb");  // closes first.txt, with its buffered text
  EXPECT_EQ(testsupport::readFile(dir.file("first.txt")), "one two");
  ASSERT_TRUE(moved.isOpen());
  std::fputs("three", moved.get());
  EXPECT_TRUE(moved.close());
  EXPECT_EQ(testsupport::readFile(dir.file("second.txt")), "three");
}

TEST(StdioFile, TakesOverAStreamOpenedElsewhere) {
  std::FILE* raw = std::tmpfile();
  ASSERT_NE(raw, nullptr);
  StdioFile f(raw);
  EXPECT_EQ(f.get(), raw);
  std::fputs("adopted", f.get());
  std::rewind(f.get());
  char back[16] = {};
  ASSERT_NE(std::fgets(back, sizeof back, f.get()), nullptr);
  EXPECT_STREQ(back, "adopted");
  EXPECT_TRUE(f.close());
}

// A device that refuses every write: the loss shows only at the close.
// Built for the host only: under Wine the name opens too, but the win32 C
// runtime's fclose does not report the failed write of its buffer, so the
// case could never run there.
#ifndef _WIN32
TEST(StdioFile, ACloseThatCannotWriteTheBufferedRestFails) {
  StdioFile f("/dev/full", "wb");
  ASSERT_TRUE(f.isOpen());
  std::fputs("lost", f.get());
  EXPECT_FALSE(f.close());
}
#endif

}  // namespace
