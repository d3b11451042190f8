// The host event log store behind platform/eventlog.h.
//
// Each log is one file, $VM_HOST_ROOT/eventlog/NAME.evt (the name found
// without regard to case): a 16-byte header, then the records one after
// the other in the wide (ReadEventLogW) form of the Windows record layout.
//
//   header:  "VMEVTLOG"  generation (u32, grows at every clear)  0 (u32)
//
// A handle remembers the generation it was opened with, so the first read
// after a clear fails with 1503 as on Windows. Narrow reads convert each
// record to the ReadEventLogA form. Writers lock the file exclusively and
// readers shared, so a reader never sees half a record; anything that does
// not frame as records (a bad header, a length that runs past the file, a
// trailing length that differs) is a damaged file and reads fail with 1500.
#include "platform/eventlog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/event_record.h"
#include "host_names.h"
#include "platform/hostroot.h"
#include "platform/net.h"
#include "platform/syserror.h"

namespace platform {

// An open log of the host store, behind an EventLogHandle.
struct EventLogObject {
  std::string path;
  std::uint32_t generation = 0;
  // Where the record numbered cachedNumber begins, so that following a log
  // does not scan it from the start at every read.
  bool cached = false;
  std::uint32_t cachedNumber = 0;
  std::uint64_t cachedOffset = 0;
  // The same for the record after the last one a forwards read copied, for
  // readers that use every record of a buffer.
  bool cachedAfterLast = false;
  std::uint32_t afterLastNumber = 0;
  std::uint64_t afterLastOffset = 0;
  // The sequential position: a boundary between two records.
  bool positioned = false;
  std::uint64_t position = 0;
};

namespace {

constexpr char kMagic[8] = {'V', 'M', 'E', 'V', 'T', 'L', 'O', 'G'};
constexpr std::uint64_t kHeaderSize = 16;
// No record the store writes is larger; a bigger length in a file is damage.
constexpr std::uint32_t kMaxStoredRecord = 1u << 20;
constexpr unsigned long kErrorFileNotFound = 2;

using HostLog = EventLogObject;

std::string logDir() {
  std::string root = hostRoot();
  return root.empty() ? std::string() : root + "/eventlog";
}

// The file of a log, empty when there is none.
std::string findLogFile(const std::string& logName) {
  std::string dir = logDir();
  if (dir.empty() || !host::isPlainName(logName)) return std::string();
  std::string file = host::findEntry(dir, logName + ".evt", false);
  return file.empty() ? std::string() : dir + "/" + file;
}

bool readAt(int fd, std::uint64_t offset, void* buf, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<std::size_t>(r);
  }
  return true;
}

bool writeAt(int fd, std::uint64_t offset, const void* buf, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd, static_cast<const char*>(buf) + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<std::size_t>(r);
  }
  return true;
}

bool readHeader(int fd, std::uint64_t fileSize, std::uint32_t* generation) {
  unsigned char h[kHeaderSize];
  if (fileSize < kHeaderSize || !readAt(fd, 0, h, sizeof h)) return false;
  if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return false;
  *generation = platform::readLe32(h + 8);
  return true;
}

bool writeHeader(int fd, std::uint32_t generation) {
  unsigned char h[kHeaderSize] = {};
  std::memcpy(h, kMagic, sizeof kMagic);
  h[8] = static_cast<unsigned char>(generation);
  h[9] = static_cast<unsigned char>(generation >> 8);
  h[10] = static_cast<unsigned char>(generation >> 16);
  h[11] = static_cast<unsigned char>(generation >> 24);
  return writeAt(fd, 0, h, sizeof h);
}

// An open, locked log file for the length of one operation.
class LockedFile {
 public:
  LockedFile(const std::string& path, bool write) {
    fd_ = ::open(path.c_str(), write ? O_RDWR : O_RDONLY);
    if (fd_ >= 0) ::flock(fd_, write ? LOCK_EX : LOCK_SH);
  }
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);  // also drops the lock
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  int fd() const { return fd_; }
  std::uint64_t size() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  }

 private:
  int fd_ = -1;
};

// The whole record that begins at offset, checked; false for damage.
bool recordAt(int fd, std::uint64_t offset, std::uint64_t fileSize, std::vector<unsigned char>* record) {
  unsigned char first[4];
  if (offset + 4 > fileSize || !readAt(fd, offset, first, 4)) return false;
  std::uint32_t length = platform::readLe32(first);
  if (length < platform::kEventRecordMinSize || length > kMaxStoredRecord || length > fileSize - offset) return false;
  record->resize(length);
  if (!readAt(fd, offset, record->data(), length)) return false;
  return platform::isWellFormedEventRecord(record->data(), length);
}

// The record that ends at offset (reading backwards), and where it begins.
bool recordBefore(int fd, std::uint64_t offset, std::vector<unsigned char>* record, std::uint64_t* begin) {
  unsigned char last[4];
  if (offset < kHeaderSize + 4 || !readAt(fd, offset - 4, last, 4)) return false;
  std::uint32_t length = platform::readLe32(last);
  if (length < platform::kEventRecordMinSize || length > offset - kHeaderSize) return false;
  *begin = offset - length;
  return recordAt(fd, *begin, offset, record) && record->size() == length;
}

// The record in the form the caller asked for.
bool convertRecord(const std::vector<unsigned char>& stored, bool wide, std::vector<unsigned char>* out) {
  if (wide) {
    *out = stored;
    return true;
  }
  platform::EventRecordContent content;
  if (!platform::parseEventRecord(stored.data(), stored.size(), true, &content)) return false;
  *out = platform::buildEventRecord(content, false);
  return true;
}

class HostEventLog : public EventLogApi {
 public:
  EventLogHandle open(const std::string& logName) override {
    if (host::bareHostEventLog(logName)) return new HostLog;  // empty, with no file
    std::string path = findLogFile(logName);
    if (path.empty()) {
      setLastSystemError(kErrorFileNotFound);
      return nullptr;
    }
    HostLog* log = new HostLog;
    log->path = path;
    LockedFile f(path, false);
    // A file whose header cannot be read still opens; its reads report the damage.
    if (f.fd() >= 0) readHeader(f.fd(), f.size(), &log->generation);
    return log;
  }

  unsigned long read(EventLogHandle handle, unsigned long flags, std::uint32_t recordNumber, bool wide,
                     unsigned char* buffer, std::uint32_t size, std::uint32_t* bytesRead,
                     std::uint32_t* minNeeded) override {
    *bytesRead = 0;
    if (minNeeded) *minNeeded = 0;
    HostLog* log = handle;
    if (!log) return kErrorInvalidParameter;
    const bool seek = (flags & kEventLogSeekRead) != 0;
    const bool forwards = (flags & kEventLogForwardsRead) != 0;
    const bool backwards = (flags & kEventLogBackwardsRead) != 0;
    if (seek == ((flags & kEventLogSequentialRead) != 0) || forwards == backwards) return kErrorInvalidParameter;

    if (log->path.empty()) return kErrorHandleEof;  // a log of the bare host
    LockedFile f(log->path, false);
    if (f.fd() < 0) return kErrorEventLogFileChanged;  // the file went away
    const std::uint64_t fileSize = f.size();
    std::uint32_t generation = 0;
    if (!readHeader(f.fd(), fileSize, &generation)) return kErrorEventLogFileCorrupt;
    if (generation != log->generation) return kErrorEventLogFileChanged;

    // Find the boundary the read starts from.
    std::uint64_t boundary;
    std::vector<unsigned char> record;
    if (seek) {
      std::uint64_t offset = kHeaderSize;
      if (log->cached && log->cachedNumber == recordNumber && log->cachedOffset <= fileSize) {
        offset = log->cachedOffset;
      } else if (log->cachedAfterLast && log->afterLastNumber == recordNumber && log->afterLastOffset <= fileSize) {
        offset = log->afterLastOffset;
      }
      // Walk the records by their length fields; the one found is checked whole below.
      std::uint32_t length = 0;
      for (;;) {
        if (offset == fileSize) return kErrorHandleEof;
        unsigned char head[12];
        if (fileSize - offset < platform::kEventRecordMinSize || !readAt(f.fd(), offset, head, sizeof head)) {
          return kErrorEventLogFileCorrupt;
        }
        length = platform::readLe32(head);
        if (length < platform::kEventRecordMinSize || length > fileSize - offset ||
            platform::readLe32(head + 4) != platform::kEventRecordSignature) {
          return kErrorEventLogFileCorrupt;
        }
        std::uint32_t number = platform::readLe32(head + 8);
        if (number == recordNumber) break;
        if (number > recordNumber) return kErrorInvalidParameter;
        offset += length;
      }
      boundary = forwards ? offset : offset + length;
    } else if (log->positioned && log->position <= fileSize) {
      boundary = log->position;
    } else {
      boundary = forwards ? kHeaderSize : fileSize;
    }

    // Copy whole records while they fit.
    std::uint32_t used = 0;
    std::vector<unsigned char> converted;
    for (;;) {
      std::uint64_t begin = boundary;
      if (forwards) {
        if (boundary == fileSize) break;
        if (!recordAt(f.fd(), boundary, fileSize, &record)) return used ? 0 : kErrorEventLogFileCorrupt;
      } else {
        if (boundary == kHeaderSize) break;
        if (!recordBefore(f.fd(), boundary, &record, &begin)) return used ? 0 : kErrorEventLogFileCorrupt;
      }
      if (!convertRecord(record, wide, &converted)) return used ? 0 : kErrorEventLogFileCorrupt;
      if (converted.size() > size - used) {
        if (used == 0) {
          if (minNeeded) *minNeeded = static_cast<std::uint32_t>(converted.size());
          return kErrorInsufficientBuffer;
        }
        break;
      }
      std::memcpy(buffer + used, converted.data(), converted.size());
      used += static_cast<std::uint32_t>(converted.size());
      *bytesRead = used;
      boundary = forwards ? boundary + record.size() : begin;
      log->positioned = true;
      log->position = boundary;
      // Where the record after this one begins: reading backwards, known
      // for the first record only (the boundary has moved since). Forwards
      // too only the first: readers use the first record of a buffer and
      // seek to the one after it next, which must not walk the file.
      if (used == converted.size()) {
        log->cached = true;
        log->cachedNumber = platform::readLe32(record.data() + 8) + 1;
        log->cachedOffset = forwards ? boundary : begin + record.size();
      }
      if (forwards) {
        log->cachedAfterLast = true;
        log->afterLastNumber = platform::readLe32(record.data() + 8) + 1;
        log->afterLastOffset = boundary;
      }
    }
    return used ? 0 : kErrorHandleEof;
  }

  void close(EventLogHandle handle) override { delete handle; }
};

}  // namespace

EventLogApi& systemEventLog() {
  static HostEventLog log;
  return log;
}

unsigned long createEventLog(const std::string& logName) {
  std::string dir = logDir();
  if (dir.empty() || !host::isPlainName(logName)) return kErrorInvalidParameter;
  std::string root = hostRoot();
  ::mkdir(root.c_str(), 0777);
  ::mkdir(dir.c_str(), 0777);
  if (!findLogFile(logName).empty()) return 0;
  std::string path = dir + "/" + logName + ".evt";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return errno == EEXIST ? 0 : static_cast<unsigned long>(errno);
  ::flock(fd, LOCK_EX);
  bool ok = writeHeader(fd, 0);
  ::close(fd);
  return ok ? 0 : kErrorEventLogFileCorrupt;
}

unsigned long writeEvent(const EventToWrite& event) {
  unsigned long made = createEventLog(event.logName);
  if (made != 0) return made;
  std::string path = findLogFile(event.logName);
  LockedFile f(path, true);
  if (f.fd() < 0) return static_cast<unsigned long>(errno);
  std::uint64_t fileSize = f.size();
  std::uint32_t generation = 0;
  if (fileSize == 0) {
    // Made by another writer that has not written its header yet.
    if (!writeHeader(f.fd(), 0)) return kErrorEventLogFileCorrupt;
    fileSize = kHeaderSize;
  } else if (!readHeader(f.fd(), fileSize, &generation)) {
    return kErrorEventLogFileCorrupt;
  }

  std::uint32_t number = 1;
  if (fileSize > kHeaderSize) {
    std::vector<unsigned char> last;
    std::uint64_t begin = 0;
    if (!recordBefore(f.fd(), fileSize, &last, &begin)) return kErrorEventLogFileCorrupt;
    number = platform::readLe32(last.data() + 8) + 1;
  }

  platform::EventRecordContent content;
  content.header.recordNumber = number;
  std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr));
  content.header.timeGenerated = now;
  content.header.timeWritten = now;
  content.header.eventId = event.eventId;
  content.header.eventType = event.eventType;
  content.header.eventCategory = event.eventCategory;
  content.sourceName = platform::utf16FromUtf8(event.sourceName);
  content.computerName = platform::utf16FromUtf8(hostName());
  for (const std::string& s : event.strings) content.strings.push_back(platform::utf16FromUtf8(s));
  content.data = event.data;
  if (content.strings.size() > 0xffff) return kErrorInvalidParameter;
  std::vector<unsigned char> record = platform::buildEventRecord(content, true);
  if (record.size() > kMaxStoredRecord) return kErrorInvalidParameter;
  if (!writeAt(f.fd(), fileSize, record.data(), record.size())) return static_cast<unsigned long>(errno);
  return 0;
}

unsigned long clearEventLog(const std::string& logName) {
  std::string path = findLogFile(logName);
  if (path.empty()) return kErrorFileNotFound;
  LockedFile f(path, true);
  if (f.fd() < 0) return static_cast<unsigned long>(errno);
  std::uint32_t generation = 0;
  readHeader(f.fd(), f.size(), &generation);  // a damaged header is replaced
  if (::ftruncate(f.fd(), static_cast<off_t>(kHeaderSize)) != 0) return static_cast<unsigned long>(errno);
  if (!writeHeader(f.fd(), generation + 1)) return kErrorEventLogFileCorrupt;
  return 0;
}

}  // namespace platform
