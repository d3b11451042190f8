#include "tsend/program_log.h"

#include "common/program_log_line.h"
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
  // A line the file does not take is lost: the log cannot fail loudly.
  common::appendProgramLogLine(path_, clock_, text);
}

}  // namespace tsend
