// A stdio stream that closes itself: every file the programs open with
// fopen is held by one, so no path through a function, early returns
// included, leaves a stream open.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace platform {

class StdioFile {
 public:
  StdioFile() = default;
  // fopen(path, mode); not open when that fails.
  StdioFile(const std::string& path, const char* mode) : file_(std::fopen(path.c_str(), mode)) {}
  // Takes over a stream opened some other way (fmemopen, for example).
  explicit StdioFile(std::FILE* file) : file_(file) {}
  ~StdioFile() { close(); }

  StdioFile(StdioFile&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
  StdioFile& operator=(StdioFile&& other) noexcept {
    if (this != &other) {
      close();
      file_ = std::exchange(other.file_, nullptr);
    }
    return *this;
  }
  StdioFile(const StdioFile&) = delete;
  StdioFile& operator=(const StdioFile&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  explicit operator bool() const { return isOpen(); }
  // The stream, for the stdio calls; nullptr when nothing is open.
  std::FILE* get() const { return file_; }

  // Closes the stream now. False when nothing was open or the close failed
  // (for a written file: buffered data did not reach it), which a writer
  // must look at; the destructor closes without telling.
  bool close() {
    if (file_ == nullptr) return false;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
  }

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace platform
