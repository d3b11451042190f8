// Building the log file monitor table and the poll pass.
#include "agent/logfile/logfile_monitor.h"

#include "agent/eventlog/selection.h"
#include "common/names.h"
#include "common/text.h"
#include "common/text_mode_reader.h"
#include "platform/files.h"

namespace agent {

namespace {

constexpr std::int64_t kTailBytes = 5000;
// A file that shrinks to this size or more was restarted rather than rewritten.
constexpr std::int64_t kRestartedSizeMin = 2000;
constexpr std::size_t kLineTakenMax = 4998;   // characters of a line that are read
constexpr std::size_t kLineCleanMax = 2498;   // cut before the white-space collapse
constexpr std::size_t kLineSentMax = 1022;    // cut after it

// "<name> <suffix>" or the name-less wording.
std::string namedText(const LogFileMonitor& m, const char* withName, const char* withoutName) {
  return m.name.empty() ? std::string(withoutName) : m.name + withName;
}

void storeStatus(LogFileMonitor& m, const platform::FileStatus& st) {
  m.lastSize = st.size;
  m.lastModifyTime = st.modifyTime;
  m.lastAccessTime = st.accessTime;
  m.lastCreationTime = st.creationTime;
  m.present = true;
}

// The notice of a followed file replaced by another one.
std::string pathNotice(const LogFileMonitor& m, const std::string& path) {
  return m.name + " New log monitor path - " + path + " ";
}

void clearStatus(LogFileMonitor& m) {
  m.lastSize = 0;
  m.lastModifyTime = 0;
  m.lastAccessTime = 0;
  m.lastCreationTime = 0;
  m.present = false;
}

bool sameStatus(const LogFileMonitor& m, const platform::FileStatus& st) {
  return st.size == m.lastSize && st.modifyTime == m.lastModifyTime && st.accessTime == m.lastAccessTime &&
         st.creationTime == m.lastCreationTime;
}

// A directory where a file is expected holds no lines; it is seen with
// size 0, as the Windows status call reports it, on every target.
bool statusOf(const std::string& path, platform::FileStatus* st) {
  if (!platform::fileStatus(path, st)) return false;
  if (st->isDirectory) st->size = 0;
  return true;
}

}  // namespace

std::int64_t tailStart(const std::string& path) {
  platform::FileStatus st;
  if (!platform::fileStatus(path, &st)) return 0;
  std::int64_t start = st.size > kTailBytes ? st.size - kTailBytes : 0;
  platform::FileReader in;
  if (!in.open(path, start)) return 0;
  std::int64_t offset = start;
  std::int64_t afterLastNewline = 0;
  char buf[kTailBytes];
  while (std::size_t n = in.read(buf, sizeof buf)) {
    for (std::size_t i = 0; i < n; ++i) {
      if (buf[i] == '\n') afterLastNewline = offset + static_cast<std::int64_t>(i) + 1;
    }
    offset += static_cast<std::int64_t>(n);
  }
  // A long file without a newline in its last 5000 bytes is not read from
  // its first byte: that would send a file of any size again when it is
  // first met. It is followed from its end.
  if (afterLastNewline == 0 && start > 0) return offset;
  return afterLastNewline;
}

LogFileMonitorTable::LogFileMonitorTable(const AgentConfig& config, MessageSink& sink, platform::Clock& clock)
    : config_(config), sink_(sink), clock_(clock) {}

void LogFileMonitorTable::build() {
  const bool keeping = config_.settings.keepPosition;
  if (keeping && !monitors_.empty()) kept_ = positions();
  monitors_.clear();
  const std::vector<Directive>& list = config_.directives;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Directive& d = list[i];
    if (isDirective(d, "LogFile")) {
      // A 17th LogFile entry ends the walk: it and everything after it are
      // left out of the table.
      if (monitors_.size() == kLogFileMonitorMax) break;
      LogFileMonitor m;
      m.pattern = d.value;
      m.block = i;
      monitors_.push_back(m);
      continue;
    }
    if (monitors_.empty()) continue;  // before the first LogFile entry
    LogFileMonitor& m = monitors_.back();
    if (isDirective(d, "LogName")) {
      m.name = d.value.substr(0, kLogFileNameMax);
    } else if (isDirective(d, "MaxSizeChange")) {
      m.sizeChangeLimit = common::toInt64(d.value);
    } else if (isDirective(d, "LogStatChange")) {
      if (common::startsWithNoCase(d.value, "dis")) {
        m.statMode = StatMode::Off;
      } else if (common::startsWithNoCase(d.value, "acc")) {
        m.statMode = StatMode::Access;
      } else {
        m.statMode = StatMode::Modification;
      }
    } else if (isDirective(d, "Formatter")) {
      m.formatter = d.value;
    } else if (isDirective(d, "DefaultFacility")) {
      m.defaultFacility = d.value;
    } else if (isDirective(d, "DefaultSeverity")) {
      m.defaultSeverity = d.value;
    } else if (isDirective(d, "Encoding")) {
      m.encoding = d.value;
    }
  }
  std::vector<bool> used(kept_.size(), false);
  for (LogFileMonitor& m : monitors_) {
    m.currentPath = resolvePath(m.pattern);
    platform::FileStatus st;
    if (statusOf(m.currentPath, &st)) {
      storeStatus(m, st);
      m.readPosition = tailStart(m.currentPath);
    }
    if (keeping && m.statMode == StatMode::Off) resumeKept(m, &used);
  }
}

std::vector<LogFilePosition> LogFileMonitorTable::positions() const {
  std::vector<LogFilePosition> out;
  for (const LogFileMonitor& m : monitors_) {
    // Stat mode reads no lines; a file not there has nothing to go on from.
    if (m.statMode != StatMode::Off || !m.present) continue;
    LogFilePosition p;
    p.pattern = m.pattern;
    p.path = m.currentPath;
    p.readPosition = m.readPosition;
    p.size = m.lastSize;
    p.creationTime = m.lastCreationTime;
    platform::fileIdentity(m.currentPath, &p.fileIdentity);  // 0 when it cannot be had
    out.push_back(p);
  }
  return out;
}

void LogFileMonitorTable::resumeKept(LogFileMonitor& m, std::vector<bool>* used) {
  // Entries are matched by their LogFile value, the first unused one for
  // each monitor, so two entries of the same value keep their order.
  const LogFilePosition* kept = nullptr;
  for (std::size_t k = 0; k < kept_.size() && !kept; ++k) {
    if (!(*used)[k] && kept_[k].pattern == m.pattern) {
      (*used)[k] = true;
      kept = &kept_[k];
    }
  }
  if (!kept) return;  // an entry followed for the first time starts as always
  platform::FileStatus st;
  std::uint64_t identity = 0;
  const char* why = nullptr;
  if (!statusOf(kept->path, &st)) {
    why = "the file is gone";
  } else if (st.creationTime != kept->creationTime ||
             (kept->fileIdentity != 0 && platform::fileIdentity(kept->path, &identity) &&
              identity != kept->fileIdentity)) {
    why = "the file was replaced";
  } else if (st.size < kept->size || st.size < kept->readPosition) {
    why = "the file is shorter than when it was left";
  }
  if (why) {
    const std::string who = m.name.empty() ? "Monitored log " + m.pattern : m.name;
    sink_.sendOwn(OwnFacility::Internal, OwnSeverity::Notice,
                  who + " cannot resume from its kept position: " + why + ". Reading goes on as at a start.");
    return;
  }
  m.currentPath = kept->path;
  storeStatus(m, st);
  m.lastSize = kept->size;
  m.readPosition = kept->readPosition;
  m.resumed = true;
}

std::string LogFileMonitorTable::resolvePath(const std::string& pattern) {
  std::string text = pattern;
  if (text.find('%') != std::string::npos) {
    text = platform::formatTime(text, clock_.localTime(clock_.now()), kLogFilePatternMax);
  }
  if (text.find_first_of("*?") == std::string::npos) return text;

  std::vector<platform::DirectoryEntry> entries;
  if (!platform::listMatching(text, &entries)) return text;
  const platform::DirectoryEntry* newest = nullptr;
  for (const platform::DirectoryEntry& e : entries) {
    // Only files are followed; a matching folder is passed over.
    if (e.status.isDirectory) continue;
    // Strictly newer: among equal times the first one listed stays.
    if (!newest || e.status.modifyTime > newest->status.modifyTime) newest = &e;
  }
  if (!newest) return text;
  std::string::size_type cut = text.find_last_of("/\\");
  std::string dir = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
  for (char& c : dir) {
    if (c == '\\') c = '/';
  }
  return dir + newest->name;
}

void LogFileMonitorTable::pollPass() {
  for (LogFileMonitor& m : monitors_) pollMonitor(m);
}

void LogFileMonitorTable::sendStatReport(const LogFileMonitor& m, const std::string& text) {
  if (common::isDisabledSeverity(m.defaultSeverity)) return;
  sink_.send(m.defaultFacility, m.defaultSeverity, text);
}

void LogFileMonitorTable::pollMonitor(LogFileMonitor& m) {
  std::string path = resolvePath(m.pattern);
  if (!m.currentPath.empty() && path != m.currentPath) {
    // The complete lines written to the old file since the last pass are
    // read before the path moves on: a line written in the last second of a
    // dated file's day, or just before a newer file appeared, is not lost.
    if (platform::fileExists(m.currentPath)) pollCurrentFile(m);
    switchPath(m, path);
  }
  pollCurrentFile(m);
}

void LogFileMonitorTable::switchPath(LogFileMonitor& m, const std::string& path) {
  m.currentPath = path;
  m.missing = false;
  platform::FileStatus st;
  if (statusOf(path, &st)) {
    storeStatus(m, st);
    if (st.modifyTime == st.creationTime) {
      // A file made for the new path: read it from its first line.
      m.readPosition = 0;
      m.lastSize = 0;
    } else {
      m.readPosition = tailStart(path);
    }
  } else {
    // The old file's last values stay until the pass clears them, so stat
    // mode reports the missing file once; it is no file that went missing.
    m.present = false;
    m.readPosition = 0;
  }
  sink_.sendOwn(OwnFacility::Internal, OwnSeverity::Notice, pathNotice(m, path));
}

void LogFileMonitorTable::pollCurrentFile(LogFileMonitor& m) {
  platform::FileStatus st;
  if (!statusOf(m.currentPath, &st)) {
    if (m.statMode != StatMode::Off && m.lastModifyTime > 0) {
      sendStatReport(m, namedText(m, " - file object not found.", "Monitored file not found"));
    }
    if (m.present) {
      m.missing = true;
      m.missingCreationTime = m.lastCreationTime;
    }
    // The read position is kept: the same file coming back goes on from it.
    clearStatus(m);
    return;
  }
  if (m.missing) {
    m.missing = false;
    if (st.creationTime != m.missingCreationTime || st.size < m.readPosition) {
      // Another file under the same name (a rename rotation, say): reading
      // it from the old position would skip its first part and start
      // mid-line. It is reported as a replaced file and read as a file that
      // appears: from its first line, or from its tail when it is too large.
      sink_.sendOwn(OwnFacility::Internal, OwnSeverity::Notice, pathNotice(m, m.currentPath));
      m.readPosition = 0;
    }
  }
  if (m.resumed) {
    // The lines written while the agent was away are all read: the size
    // change limit is for growth between two passes.
    m.resumed = false;
    readNewLines(m);
    storeStatus(m, st);
    return;
  }
  if (sameStatus(m, st)) return;

  if (m.statMode != StatMode::Off && m.lastModifyTime > 0) {
    if (m.statMode == StatMode::Access) {
      if (st.accessTime != m.lastAccessTime && m.lastAccessTime > 0) {
        sendStatReport(m, namedText(m, " - file object accessed", "Monitored file object was accessed"));
      }
    } else if (st.modifyTime != m.lastModifyTime && m.lastModifyTime > 0) {
      sendStatReport(m, namedText(m, " - file object modified", "Monitored file object was modified"));
    }
    storeStatus(m, st);
    return;
  }

  if (st.size < m.lastSize) {
    if (st.size == 0) {
      sink_.sendOwn(OwnFacility::Internal, OwnSeverity::Notice,
                    namedText(m, " Log was cleared", "Monitored log was cleared"));
      m.readPosition = 0;
    } else if (st.size >= kRestartedSizeMin) {
      sink_.sendOwn(
          OwnFacility::Internal, OwnSeverity::Notice,
          namedText(m, " Log was overwritten or was restarted", "Monitored log was overwritten or restarted"));
      m.readPosition = tailStart(m.currentPath);
    } else {
      sink_.sendOwn(OwnFacility::Internal, OwnSeverity::Notice,
                    namedText(m, " Log was overwritten", "Monitored log was overwritten"));
      m.readPosition = 0;
      readNewLines(m);
    }
    storeStatus(m, st);
    return;
  }

  if (st.size - m.lastSize > m.sizeChangeLimit) {
    std::string text = m.name.empty() ? std::string("Monitored ") : m.name + " ";
    text += "log size increased beyond preset limit. ";
    text += "File monitoring will be reset to new size. ";
    text += "(Adjust value of MaxSizeChange in config ";
    text += "file to eliminate this message.)";
    sink_.sendOwn(OwnFacility::Internal, OwnSeverity::Notice, text);
    storeStatus(m, st);
    m.readPosition = tailStart(m.currentPath);
    return;
  }

  readNewLines(m);
  storeStatus(m, st);
}

void LogFileMonitorTable::readNewLines(LogFileMonitor& m) {
  platform::FileReader in;
  if (!in.open(m.currentPath, m.readPosition)) return;
  const std::int64_t start = m.readPosition;
  common::TextModeReader text([&in](char* buffer, std::size_t n) { return in.read(buffer, n); });
  std::string line;
  for (int c; (c = text.get()) != EOF;) {
    if (c == '\n') {
      // The line is complete; the next read starts after its newline.
      m.readPosition = start + static_cast<std::int64_t>(text.offset());
      if (!line.empty()) sendLine(m, line);
      line.clear();
      continue;
    }
    // Characters past the limit are dropped up to the newline, so a line
    // without end costs no more memory than a long one.
    if (line.size() < kLineTakenMax) line.push_back(static_cast<char>(c));
  }
  // Whatever follows the last newline is an incomplete line: it is read
  // again from its start once its newline has been written.
}

void LogFileMonitorTable::sendLine(const LogFileMonitor& m, const std::string& line) {
  std::string clean = common::collapseWhiteSpace(line.substr(0, kLineCleanMax), config_.settings.unicode);
  if (clean.size() > kLineSentMax) clean.resize(kLineSentMax);

  RuleChoice choice;
  applyLogFileRules(config_, m.block, clean, sink_, &choice);
  std::string facility = choice.facility.empty() ? m.defaultFacility : choice.facility;
  std::string severity = choice.severity.empty() ? m.defaultSeverity : choice.severity;
  if (common::isDisabledSeverity(severity)) return;
  applyKeywordSeverity(clean, &severity);

  bool encoded = config_.settings.unicode && !m.encoding.empty() && !common::equalsNoCase(m.encoding, "default");
  std::string text;
  if (encoded) text = "cs://" + m.encoding + " ";
  if (!m.name.empty()) text += m.name + " ";
  text += clean;
  sink_.send(facility, severity, text);
}

}  // namespace agent
