// The Windows event log: open a log by name, read records into a caller's
// buffer with the ReadEventLog flags, close. advapi32 on win32; on posix the
// host event log store (one file per log under the host root, see
// hostroot.h), which keeps its records in the same layout.
//
// Core code receives an EventLogApi& so that tests can put a scripted log
// in its place; systemEventLog() is the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// An open event log: a pointer to a type of its own, so that a registry
// key or a message module cannot be passed for it. nullptr is "none".
struct EventLogObject;
using EventLogHandle = EventLogObject*;

// The ReadEventLog flags.
constexpr unsigned long kEventLogSequentialRead = 0x1;
constexpr unsigned long kEventLogSeekRead = 0x2;
constexpr unsigned long kEventLogForwardsRead = 0x4;
constexpr unsigned long kEventLogBackwardsRead = 0x8;

// The error codes the readers act on.
constexpr unsigned long kErrorInvalidParameter = 87;
constexpr unsigned long kErrorHandleEof = 38;          // nothing more to read
constexpr unsigned long kErrorInsufficientBuffer = 122;  // the next record does not fit
constexpr unsigned long kErrorEventLogFileCorrupt = 1500;
constexpr unsigned long kErrorEventLogFileChanged = 1503;  // cleared since the handle was opened

class EventLogApi {
 public:
  virtual ~EventLogApi() = default;
  // OpenEventLogA on the local machine; nullptr on failure.
  virtual EventLogHandle open(const std::string& logName) = 0;
  // ReadEventLogA (wide false) or ReadEventLogW (wide true) into buffer.
  // Returns 0 with *bytesRead set, or the system's error code (then
  // *bytesRead is 0; with 122, *minNeeded is the size of the next record).
  virtual unsigned long read(EventLogHandle handle, unsigned long flags, std::uint32_t recordNumber, bool wide,
                             unsigned char* buffer, std::uint32_t size, std::uint32_t* bytesRead,
                             std::uint32_t* minNeeded) = 0;
  virtual void close(EventLogHandle handle) = 0;
};

// The system's event log.
EventLogApi& systemEventLog();

// The writing side, used by the event log tool and tests: report one event
// (ReportEventA on win32; appending to the host store on posix) and clear a
// log. The strings are UTF-8. Return 0 or the system's error code.
struct EventToWrite {
  std::string logName;
  std::string sourceName;
  std::uint32_t eventId = 0;
  std::uint16_t eventType = 4;  // information
  std::uint16_t eventCategory = 0;
  std::vector<std::string> strings;
  std::string data;  // raw bytes
};
unsigned long writeEvent(const EventToWrite& event);
unsigned long clearEventLog(const std::string& logName);
// Makes an empty log that can be opened (posix: its store file; win32:
// nothing, the event log service makes a log from its registry key).
unsigned long createEventLog(const std::string& logName);

}  // namespace platform
