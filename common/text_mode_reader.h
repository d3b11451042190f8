// Reading bytes as a text-mode read on Windows gives them, on every target:
// a carriage return directly before a line feed is dropped; every other
// byte, a lone carriage return, NUL, Ctrl-Z and 0xFF included, is content,
// and only the end of the input ends the reading. The configuration files,
// the description file, the files the remote administration port sends and
// the followed log files are all read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace common {

class TextModeReader {
 public:
  // Fills up to n bytes of buffer; 0 at the end of the input.
  using Source = std::function<std::size_t(char* buffer, std::size_t n)>;

  // From an open stream (borrowed; opened in binary mode, so that no
  // translation has happened yet).
  explicit TextModeReader(std::FILE* in);
  // From bytes in memory, kept by reference.
  explicit TextModeReader(const std::string& bytes);
  explicit TextModeReader(Source source);
  TextModeReader(const TextModeReader&) = delete;
  TextModeReader& operator=(const TextModeReader&) = delete;

  // The next character, or EOF at the end of the input.
  int get() {
    const int c = take();
    if (c != '\r' || peek() != '\n') return c;
    return take();
  }
  // Bytes taken from the input so far, a dropped carriage return included:
  // after a line feed, the offset of the byte after it.
  std::uint64_t offset() const { return taken_; }
  // Starts again from the first byte: the stream is rewound, the bytes in
  // memory read again. Not for a Source.
  void rewind();

 private:
  int take() {
    if (next_ == end_ && !refill()) return EOF;
    ++taken_;
    return static_cast<unsigned char>(*next_++);
  }
  int peek() {
    if (next_ == end_ && !refill()) return EOF;
    return static_cast<unsigned char>(*next_);
  }
  bool refill();

  std::FILE* in_ = nullptr;
  const std::string* bytes_ = nullptr;
  Source source_;
  std::vector<char> buffer_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  std::uint64_t taken_ = 0;
};

}  // namespace common
