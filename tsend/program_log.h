// The program log QX-tsend.log: deleted at every start, then appended to
// one "%Y/%m/%d %H:%M:%S : text" line at a time, the file opened and closed
// for each line so that it can be read (and deleted) while the service runs.
#pragma once

#include <mutex>
#include <string>

#include "platform/clock.h"

namespace tsend {

// Ordinary lines of one run; fatal-error lines are written past it.
constexpr int kLogLineLimit = 10000;

class ProgramLog {
 public:
  ProgramLog(std::string path, platform::Clock& clock) : path_(std::move(path)), clock_(clock) {}

  // Deletes the log file (a missing file is fine).
  void remove();
  // One ordinary line; the 10001st and later lines of a run are not written.
  void line(const std::string& text);
  // A line written whatever the count (the fatal-error path).
  void fatalLine(const std::string& text);

  const std::string& path() const { return path_; }

 private:
  void write(const std::string& text);

  std::string path_;
  platform::Clock& clock_;
  // The service's control handler logs from the manager's thread while the
  // main thread may be logging too.
  std::mutex mutex_;
  int lines_ = 0;
};

}  // namespace tsend
