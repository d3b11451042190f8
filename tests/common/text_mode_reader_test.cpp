// The text-mode reading: which carriage returns go, what the offsets say,
// and that the stream, the bytes in memory and a source read alike,
// whatever the chunks the bytes arrive in.
#include "common/text_mode_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/stdio_file.h"
#include "test_support.h"

namespace {

using common::TextModeReader;

// Every character with the offset after it.
using Reading = std::vector<std::pair<int, std::uint64_t>>;

Reading readAll(TextModeReader& in) {
  Reading r;
  for (int c; (c = in.get()) != EOF;) r.emplace_back(c, in.offset());
  return r;
}

// A source that hands over at most `chunk` bytes a call.
TextModeReader::Source chunked(const std::string& bytes, std::size_t chunk, std::size_t* at) {
  return [&bytes, chunk, at](char* buffer, std::size_t n) {
    std::size_t k = std::min({n, chunk, bytes.size() - *at});
    std::memcpy(buffer, bytes.data() + *at, k);
    *at += k;
    return k;
  };
}

class TextModeReaderTest : public testsupport::TempDirTest {
 protected:
  // The same bytes read from a file, from memory and from sources of
  // 1-byte and 7-byte chunks: all four must agree.
  Reading readEveryWay(const std::string& bytes) {
    testsupport::writeFile(dir.file("t.txt"), bytes);
    platform::StdioFile f(dir.file("t.txt"), "rb");
    EXPECT_TRUE(f.isOpen());
    TextModeReader fromFile(f.get());
    const Reading expected = readAll(fromFile);
    TextModeReader fromText(bytes);
    EXPECT_EQ(readAll(fromText), expected);
    for (std::size_t chunk : {1u, 7u}) {
      std::size_t at = 0;
      TextModeReader fromSource(chunked(bytes, chunk, &at));
      EXPECT_EQ(readAll(fromSource), expected) << "chunks of " << chunk;
    }
    return expected;
  }
  static std::string text(const Reading& r) {
    std::string s;
    for (const auto& p : r) s += static_cast<char>(p.first);
    return s;
  }
};

TEST_F(TextModeReaderTest, OnlyACarriageReturnBeforeALineFeedIsDropped) {
  const struct {
    std::string raw;
    std::string text;
  } cases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb", "a\rb"},
      {"a\r\r\n", "a\r\n"},
      {"\r\r\r", "\r\r\r"},
      {"a\r", "a\r"},
      {"\n\r\n\n", "\n\n\n"},
      {std::string("\0\r\n\x1a\xff", 5), std::string("\0\n\x1a\xff", 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(text(readEveryWay(c.raw)), c.text) << testing::PrintToString(c.raw);
}

TEST_F(TextModeReaderTest, OffsetsCountTheDroppedCarriageReturns) {
  const Reading r = readEveryWay("ab\r\ncd\rx\n");
  const Reading expected = {{'a', 1}, {'b', 2}, {'\n', 4}, {'c', 5}, {'d', 6}, {'\r', 7}, {'x', 8}, {'\n', 9}};
  EXPECT_EQ(r, expected);
}

TEST_F(TextModeReaderTest, ALineEndAcrossTheBufferBoundaryIsOneLineFeed) {
  // The reader fills 65536 bytes at a time from a stream: put the carriage
  // return last in the first fill and its line feed first in the second.
  for (std::size_t at : {65535u, 65536u, 131071u}) {
    std::string bytes(at, 'x');
    bytes += "\r\nend";
    const Reading r = readEveryWay(bytes);
    ASSERT_EQ(r.size(), at + 4);
    EXPECT_EQ(r[at].first, '\n') << at;
    EXPECT_EQ(r[at].second, at + 2) << at;
    EXPECT_EQ(text(r).substr(at), "\nend");
  }
}

TEST_F(TextModeReaderTest, RewindReadsTheStreamAndTheTextAgain) {
  const std::string bytes = "one\r\ntwo\r";
  testsupport::writeFile(dir.file("t.txt"), bytes);
  platform::StdioFile f(dir.file("t.txt"), "rb");
  TextModeReader fromFile(f.get());
  TextModeReader fromText(bytes);
  for (TextModeReader* in : {&fromFile, &fromText}) {
    EXPECT_EQ(in->get(), 'o');
    EXPECT_EQ(in->get(), 'n');
    in->rewind();
    EXPECT_EQ(in->offset(), 0u);
    EXPECT_EQ(text(readAll(*in)), "one\ntwo\r");
  }
}

TEST(TextModeReader, NoStreamIsAnEmptyInput) {
  TextModeReader in(static_cast<std::FILE*>(nullptr));
  EXPECT_EQ(in.get(), EOF);
  EXPECT_EQ(in.offset(), 0u);
}

}  // namespace
