/*
 * Supplies the window between next_ and end_ that get() reads from. A string is its own window,
 * while a stream or a Source is read through buffer_, one block per refill().
 */
#include "common/text_mode_reader.h"

namespace common {

namespace {

constexpr std::size_t kBufferSize = 65536;

}  // namespace

TextModeReader::TextModeReader(std::FILE* in) : in_(in) {
  // No stream (a file that did not open) reads as an empty input.
  if (in_ != nullptr) source_ = [this](char* buffer, std::size_t n) { return std::fread(buffer, 1, n, in_); };
}

TextModeReader::TextModeReader(const std::string& bytes)
    : bytes_(&bytes), next_(bytes.data()), end_(bytes.data() + bytes.size()) {}

TextModeReader::TextModeReader(Source source) : source_(std::move(source)) {}

bool TextModeReader::refill() {
  // Bytes in memory have no source, so the end of their window is the end of the input.
  if (!source_) return false;
  buffer_.resize(kBufferSize);
  const std::size_t n = source_(buffer_.data(), buffer_.size());
  next_ = buffer_.data();
  end_ = next_ + n;
  return n > 0;
}

void TextModeReader::rewind() {
  taken_ = 0;
  if (bytes_ != nullptr) {
    next_ = bytes_->data();
    end_ = next_ + bytes_->size();
    return;
  }
  if (in_ != nullptr) std::rewind(in_);
  // The empty window discards what was buffered and makes the next get() refill.
  next_ = end_ = nullptr;
}

}  // namespace common
