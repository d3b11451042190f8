// Files written whole or not at all, and the write seam behind them.
#include "platform/files.h"

namespace platform {

namespace {

FileWriteFunction writeFunction = nullptr;

}  // namespace

void setFileWriteFunction(FileWriteFunction function) { writeFunction = function; }

bool writeToFile(std::FILE* file, const void* data, std::size_t n) {
  if (n == 0) return true;
  std::size_t written = writeFunction ? writeFunction(data, 1, n, file) : std::fwrite(data, 1, n, file);
  return written == n;
}

bool ReplacingFileWriter::open(const std::string& target, bool textMode, bool durable) {
  abandon();
  durable_ = durable;
  target_ = target;
  work_ = target + "_part";
  failed_ = false;
  file_ = StdioFile(work_, textMode ? "w" : "wb");
  return file_.isOpen();
}

bool ReplacingFileWriter::write(const char* data, std::size_t n) {
  if (!file_ || failed_) return false;
  if (!writeToFile(file_.get(), data, n)) failed_ = true;
  return !failed_;
}

bool ReplacingFileWriter::commit() {
  if (!file_) return false;
  if (durable_ && !failed_ && !flushToDisk(file_.get())) failed_ = true;
  // A full disk may show only when the buffered rest is written at close.
  bool closed = file_.close();
  if (failed_ || !closed || !renameFile(work_, target_)) {
    removeFile(work_);
    return false;
  }
  return true;
}

void ReplacingFileWriter::abandon() {
  if (!file_) return;
  file_.close();
  removeFile(work_);
}

}  // namespace platform
