// The log file monitor: follows up to 16 text log files named by the LogFile
// blocks of the configuration, sends every new complete line as one
// message, and reports when a followed file is cleared, overwritten,
// restarted, replaced by a newer file, grows too fast or goes missing.
// In stat mode a file is watched only for changes of its time stamps.
//
// Sizes, times and read positions are 64-bit: files beyond 2 GiB are
// followed like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "agent/config/config.h"
#include "agent/output/message_sink.h"
#include "agent/position_file.h"
#include "platform/clock.h"

namespace agent {

constexpr std::size_t kLogFileMonitorMax = 16;
constexpr std::size_t kLogFilePatternMax = 259;  // longest expanded time pattern
constexpr std::size_t kLogFileNameMax = 48;
constexpr std::int64_t kDefaultSizeChangeLimit = 10000;

enum class StatMode { Off, Access, Modification };

struct LogFileMonitor {
  std::string pattern;      // LogFile value
  std::string currentPath;  // what the pattern resolved to last
  std::string name;         // LogName, at most 48 characters
  std::string defaultFacility = "user";
  std::string defaultSeverity = "disabled";
  std::string encoding = "default";
  std::string formatter = "none";  // kept, changes nothing
  StatMode statMode = StatMode::Off;
  std::int64_t sizeChangeLimit = kDefaultSizeChangeLimit;
  std::int64_t lastSize = 0;
  std::int64_t lastModifyTime = 0;
  std::int64_t lastAccessTime = 0;
  std::int64_t lastCreationTime = 0;
  std::int64_t readPosition = 0;
  bool present = false;  // the last status taken found the file
  // Set while the followed file is gone after it had been seen, with the
  // creation time it had: the file that comes back is compared with it.
  bool missing = false;
  std::int64_t missingCreationTime = 0;
  std::size_t block = 0;  // index of the monitor's LogFile entry in the directive list
  // Set when the build resumed the monitor from a kept position: its first
  // poll reads everything the file gained since, whatever the size change.
  bool resumed = false;
};

class LogFileMonitorTable {
 public:
  // The configuration is read at every build and pass, so a reload that
  // re-reads it in place is followed by the next build.
  LogFileMonitorTable(const AgentConfig& config, MessageSink& sink, platform::Clock& clock);

  // Builds the table afresh from the directive list and takes the first
  // status of every file (followed from its tail start). Sends nothing,
  // except with KeepPosition: a monitor goes on from its kept position when
  // its file is still the same and not shorter, else one notice says why
  // it cannot.
  void build();

  // KeepPosition: the positions the first build goes on from (a rebuild
  // goes on from where the table was); the positions of the line-reading
  // monitors now.
  void setKeptPositions(std::vector<LogFilePosition> kept) { kept_ = std::move(kept); }
  std::vector<LogFilePosition> positions() const;
  // Visits every monitor once: reports changes and sends new lines.
  void pollPass();

  const std::vector<LogFileMonitor>& monitors() const { return monitors_; }

 private:
  std::string resolvePath(const std::string& pattern);
  void pollMonitor(LogFileMonitor& m);
  void pollCurrentFile(LogFileMonitor& m);
  void switchPath(LogFileMonitor& m, const std::string& path);
  void readNewLines(LogFileMonitor& m);
  void sendLine(const LogFileMonitor& m, const std::string& line);
  void sendStatReport(const LogFileMonitor& m, const std::string& text);
  void resumeKept(LogFileMonitor& m, std::vector<bool>* used);

  const AgentConfig& config_;
  MessageSink& sink_;
  platform::Clock& clock_;
  std::vector<LogFileMonitor> monitors_;
  std::vector<LogFilePosition> kept_;
};

// Where following a file starts: the offset just after the last newline in
// its last 5000 bytes (the whole file when it is shorter). When there is no
// newline there, a file longer than 5000 bytes is followed from its end and
// a shorter one from 0; 0 also when the file cannot be read.
std::int64_t tailStart(const std::string& path);

}  // namespace agent
