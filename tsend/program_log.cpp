#include "tsend/program_log.h"

#include <cstdio>

#include "platform/files.h"

namespace tsend {

void ProgramLog::remove() { platform::removeFile(path_); }

void ProgramLog::line(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted before the test, so a run writes at most kLogLineLimit lines.
  if (lines_ < kLogLineLimit + 1) ++lines_;
  if (lines_ > kLogLineLimit) return;
  write(text);
}

void ProgramLog::fatalLine(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  write(text);
}

void ProgramLog::write(const std::string& text) {
  // Text mode: on Windows the line ends in CR LF like every other log there.
  std::FILE* f = std::fopen(path_.c_str(), "a");
  if (f == nullptr) return;  // the log cannot fail loudly: the line is lost
  const std::string stamp = platform::formatTime("%Y/%m/%d %H:%M:%S", clock_.localTime(clock_.now()));
  std::fprintf(f, "%s : ", stamp.c_str());
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  std::fclose(f);
}

}  // namespace tsend
