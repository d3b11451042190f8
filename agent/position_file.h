// The kept positions of the KeepPosition setting: where each followed event
// log and log file was left, and the position file QX-sysmsg.pos that holds
// them across restarts.
//
// The file is text, one entry a line, fields separated by tabs (a tab, line
// end or '%' inside a field is written as %XX):
//
//   QX-sysmsg positions 1
//   machine <host name>
//   eventlog <log name> <next record> <anchor record> <anchor identity>
//   logfile <LogFile value> <path> <read position> <size> <creation time> <file identity>
//   end <entry count> <checksum of every byte before this line>
//
// A file without its end line, with a wrong count or checksum, or with any
// line that does not parse is damaged and is never trusted in part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace agent {

// One followed event log: the next record to read, and the last record
// read before it (its number and a hash of its content), by which a
// cleared, overwritten or foreign log is told apart from the one that was
// left. An anchor number of 0 means no record had been read: the log was
// empty when it was opened.
struct EventLogPosition {
  std::string logName;
  std::uint32_t nextRecordNumber = 0;
  std::uint32_t anchorRecordNumber = 0;
  std::uint64_t anchorIdentity = 0;
  bool operator==(const EventLogPosition& o) const {
    return logName == o.logName && nextRecordNumber == o.nextRecordNumber &&
           anchorRecordNumber == o.anchorRecordNumber && anchorIdentity == o.anchorIdentity;
  }
};

// One LogFile entry: the file it was following and how far it had read.
struct LogFilePosition {
  std::string pattern;  // the LogFile value the entry was built from
  std::string path;
  std::int64_t readPosition = 0;
  std::int64_t size = 0;
  std::int64_t creationTime = 0;
  std::uint64_t fileIdentity = 0;
  bool operator==(const LogFilePosition& o) const {
    return pattern == o.pattern && path == o.path && readPosition == o.readPosition && size == o.size &&
           creationTime == o.creationTime && fileIdentity == o.fileIdentity;
  }
};

struct KeptPositions {
  std::vector<EventLogPosition> eventLogs;
  std::vector<LogFilePosition> logFiles;
  bool operator==(const KeptPositions& o) const { return eventLogs == o.eventLogs && logFiles == o.logFiles; }
  bool operator!=(const KeptPositions& o) const { return !(*this == o); }
};

// The file's text for this machine.
std::string positionFileText(const KeptPositions& kept, const std::string& machine);

enum class PositionFileState {
  Missing,  // no file: nothing kept yet
  Read,     // whole, and written on this machine
  Damaged,  // garbage, cut short or changed by hand
  Foreign,  // whole, but written on another machine
};

// Parses a file's text; *kept is filled only when the answer is Read.
PositionFileState parsePositionFileText(const std::string& text, const std::string& machine, KeptPositions* kept);
PositionFileState readPositionFile(const std::string& path, const std::string& machine, KeptPositions* kept);

// Replaces the file in one rename after the content reached the disk; a
// failure at any point leaves the previous file whole. True on success.
bool writePositionFile(const std::string& path, const KeptPositions& kept, const std::string& machine);

// FNV-1a, 64 bits: the checksum of the file and the anchor identities.
std::uint64_t fnv1a64(const void* data, std::size_t n, std::uint64_t hash = 14695981039346656037ull);

}  // namespace agent
