// The message dump: every message the agent's sources would forward that
// carries a time up to the present moment, gathered into one file in time
// order, each line led by a normalised time stamp moved into the client's
// clock. Sources are written one at a time into a work file and merged into
// the dump, so memory does not grow with the size of the sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/config/config.h"
#include "agent/logfile/logfile_monitor.h"
#include "agent/output/message_sink.h"
#include "platform/clock.h"

namespace agent {

constexpr long kClockOffsetMax = 31536000;         // one year of seconds
constexpr std::size_t kTimeStampLength = 19;       // "2011/01/02 10:22:33"
constexpr std::size_t kDumpLineMax = 2498;         // characters of a line read from a source or the dump
constexpr std::size_t kTokenMax = 12;              // characters of one time-stamp token
constexpr std::size_t kBracketedStampMax = 90;     // characters looked at between "[" and "]"
constexpr std::uint32_t kDumpRecordMax = 1000000;  // records read from one event log
constexpr std::int64_t kMovableTimeMin = 1000000;  // time stamps at or below stay as they are

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Separators of time-stamp texts: white space, punctuation (in Unicode mode
// only ! & ( ) + , - . / : ; = ? and \), and the letters t and z in either
// case, so 2011-01-02T10:22:33Z reads like 2011/01/02 10:22:33.
bool isStampSeparator(unsigned char c, bool unicode);

// The six-number reading: the first six tokens as year, month, day, hour,
// minute, second; valid for years 2000 to 2100 and the usual ranges.
bool readSixNumbers(const std::string& text, bool unicode, DateTime* out);

// Seconds since 1970 of a local calendar time, as the clock's local time
// sees it (daylight saving decided by the calendar).
std::int64_t localSeconds(platform::Clock& clock, const DateTime& t);

// The clock offset from the client's clock line and the agent's time text:
// the absolute difference in seconds, 0 when the client's text cannot be
// read, a value is 0 or less, or the difference is more than a year.
long clockOffset(const std::string& clientTime, const std::string& agentTime, platform::Clock& clock, bool unicode);

// "%Y/%m/%d %H:%M:%S" of a time stamp moved by offset seconds; a stamp that
// cannot be read or lies at or before 1000000 seconds stays as it is.
std::string moveTimeStamp(const std::string& stamp, long offset, platform::Clock& clock);

// Finds the time stamp of a log line in one of seven layouts. The current
// year and month, which complete stamps without a year, are taken from the
// clock at the first use and kept from then on.
class TimeStampFinder {
 public:
  TimeStampFinder(platform::Clock& clock, bool unicode) : clock_(clock), unicode_(unicode) {}
  // The normalised stamp "%4.4d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d" in *stamp;
  // *leading is set when the stamp was the line's first 19 characters.
  bool find(const std::string& line, std::string* stamp, bool* leading = nullptr);
  // Unicode mode narrows the separators; it may come on at a reload.
  void setUnicode(bool unicode) { unicode_ = unicode; }

 private:
  bool layoutLeading(const std::string& text, DateTime* t);
  bool layoutMonthFirst(const std::string& text, bool withYear, DateTime* t);
  bool layoutDayMonthYear(const std::string& text, DateTime* t);
  bool layoutNumeric(const std::string& text, bool withYear, DateTime* t);
  bool layoutBracketed(const std::string& text, DateTime* t);
  int inferredYear(int month);

  platform::Clock& clock_;
  bool unicode_;
  bool currentKnown_ = false;
  int currentYear_ = 0;
  int currentMonth_ = 0;
};

// Merges sourceFile into resultFile by time stamp through compileFile:
// lines of equal stamps keep the result's line first; lines without a
// stamp and a blank at their start are dropped. sourceFile is gone after.
void mergeDumpFiles(const std::string& sourceFile, const std::string& resultFile, const std::string& compileFile);

// The event log side of the dump, over the event log monitor table.
class DumpEventLogs {
 public:
  virtual ~DumpEventLogs() = default;
  // Close the event logs (with their wait), then reopen every handle from
  // the start of each log.
  virtual void reopenFromStart() = 0;
  // Close them again and reopen every handle after the newest record.
  virtual void reopenAfterNewest() = 0;
  virtual std::size_t entryCount() const = 0;
  // The entry has a log name; it is active (both defaults given).
  virtual bool entryNamed(std::size_t index) const = 0;
  virtual bool entryActive(std::size_t index) const = 0;
  // Reads the entry's next record, oldest first, and gives its dump line:
  // "time address facility severity text", or empty when the record is not
  // forwarded. False when the read failed (the end of the log among others).
  virtual bool nextRecordLine(std::size_t index, bool first, std::string* line) = 0;
};

struct DumpWorkFiles {
  std::string source = "file.tmp";
  std::string compile = "compile.tmp";
};

class MessageDump {
 public:
  MessageDump(const AgentConfig& config, MessageSink& sink, platform::Clock& clock, DumpEventLogs* eventLogs,
              const LogFileMonitorTable* logFiles, DumpWorkFiles work = DumpWorkFiles());

  // Writes the dump into resultFile: every event record before agentTime
  // and every log line stamped at or before it, moved by offset seconds.
  // ownAddress is the agent's own address text of the dump lines.
  void collect(long offset, const std::string& agentTime, const std::string& resultFile,
               const std::string& ownAddress);

 private:
  void writeEventLogLines(std::size_t index, long offset, const std::string& agentTime);
  void writeLogFileLines(const LogFileMonitor& m, long offset, const std::string& agentTime,
                         const std::string& ownAddress);

  const AgentConfig& config_;
  MessageSink& sink_;
  platform::Clock& clock_;
  DumpEventLogs* eventLogs_;
  const LogFileMonitorTable* logFiles_;
  DumpWorkFiles work_;
  TimeStampFinder finder_;
};

}  // namespace agent
