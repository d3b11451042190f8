// The Windows event log monitor: the table of followed logs, filled from
// the registry and the EventLog blocks of the configuration, and the pass
// that reads each active log's new records, renders them, chooses their
// facility and severity and sends them.
//
// Without KeepPosition, positions live only in memory: every opening starts
// after the log's newest record, so records written while a log was closed
// are not sent. With it, the opening at start-up, at a reload and after a
// reset goes on from the kept position of each log whose last record read
// is still there (see position_file.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "agent/config/config.h"
#include "agent/eventlog/event_render.h"
#include "agent/output/message_sink.h"
#include "agent/position_file.h"
#include "platform/clock.h"
#include "platform/eventlog.h"

namespace agent {

constexpr std::size_t kEventLogTableSize = 16;
constexpr std::size_t kEventLogNameMax = 49;   // also the facility, severity and encoding fields
constexpr std::size_t kRegistryNameBuffer = 100;
constexpr std::uint32_t kEventLogReadBuffer = 20000;
constexpr std::uint32_t kEventRecordMaxLength = 20000;
constexpr std::size_t kEventRecordMaxStrings = 64;
constexpr int kMaxReadsPerPass = 99;
constexpr int kCloseWaitMs = 500;
constexpr int kTooLargeResetWaitMs = 5000;
constexpr int kCorruptResetWaitMs = 1000;
constexpr int kClearedResetWaitMs = 5000;
constexpr int kHourResetWaitMs = 500;
// With a message rate: the shortest time between two notices that a log is
// falling behind.
constexpr std::int64_t kBehindNoticeIntervalMs = 3600 * 1000;

// Who the "too large" and "corrupt" messages send the operator to, unless
// the configuration names another (SupportContact).
extern const char* const kDefaultSupportContact;

// One entry of the event log monitor table. An entry is in use when its log
// name is not empty; the entries in use are always the first ones.
struct EventLogEntry {
  std::string logName;  // the registry's form of the name, at most 49 characters
  platform::EventLogHandle handle = nullptr;
  std::string defaultFacility;  // may be empty
  std::string defaultSeverity;  // may be empty
  std::string encoding = "default";
  std::uint32_t nextRecordNumber = 0;  // where the next read starts
  // When this log's last "behind" notice was sent (monotonic milliseconds);
  // behindNoticed is false until the first one.
  bool behindNoticed = false;
  std::int64_t behindNoticeMs = 0;
  // The last record read (or the newest one at the opening) and its
  // content's hash: what a kept position is checked against. 0: none.
  std::uint32_t anchorRecordNumber = 0;
  std::uint64_t anchorIdentity = 0;

  bool inUse() const { return !logName.empty(); }
  // Read only when the EventLog block gives both defaults.
  bool active() const { return !defaultFacility.empty() && !defaultSeverity.empty(); }
};

using EventLogTable = std::array<EventLogEntry, kEventLogTableSize>;

enum class StartPosition {
  AfterNewest,  // next record number = newest + 1
  FromStart,    // next record number = 0
};

class EventLogMonitor {
 public:
  EventLogMonitor(const AgentConfig& config, MessageSink& sink, EventRenderer& renderer, platform::Clock& clock,
                  platform::EventLogApi& api = platform::systemEventLog());
  ~EventLogMonitor();
  EventLogMonitor(const EventLogMonitor&) = delete;
  EventLogMonitor& operator=(const EventLogMonitor&) = delete;

  // Open the event logs: fill the table from the registry and the
  // configuration, open every log after its newest record. Start-up, check
  // mode and the configuration reload.
  void open();
  // Close the event logs: every open handle, then a wait of 500 ms.
  void close();
  // Opens every log of the table again, without reading the registry or
  // the configuration (an entry that still has a handle is closed first).
  void reopen(StartPosition position);
  // Reads and sends the new records of every active log; once per main-loop
  // pass. Each log gives at most 99 records a pass, one read each, or with
  // a message rate as many as that rate sends in a second, every record of
  // each read's buffer.
  void pass();
  // True when the last pass left records unread in some log because it
  // reached that limit.
  bool backlog() const { return backlog_; }

  // Process one record of entry index: render, select, send it, or, with
  // outputLine, write "time address facility severity text" there instead
  // (left empty when the record is not to be sent). Returns the next record
  // number: the record's number + 1, or the entry's next + 1 for a
  // malformed record (length 0 or above 20000, more than 64 strings).
  std::uint32_t processRecord(std::size_t index, const unsigned char* record, std::size_t size,
                              std::string* outputLine);

  // One seek-forwards read of entry index at its next record number into
  // *buffer (resized to what was read). 0, or the system's error code.
  unsigned long readNext(std::size_t index, std::vector<unsigned char>* buffer);

  // KeepPosition: the positions the next open() (and the resets) go on
  // from; the positions the active logs are at now, with the kept ones of
  // logs that are not open kept as they were.
  void setKeptPositions(std::vector<EventLogPosition> kept) { kept_ = std::move(kept); }
  std::vector<EventLogPosition> positions() const;
  // Makes the current positions the ones the next open() goes on from (the
  // reload, just before it closes the logs).
  void keepCurrentPositions();

  const EventLogTable& table() const { return table_; }
  void setNextRecordNumber(std::size_t index, std::uint32_t next) { table_[index].nextRecordNumber = next; }

 private:
  // With a message rate, after a log's pass stopped at its limit: tells the
  // receiver how many records the log is behind, at most once an hour.
  void behindCheck(EventLogEntry& e);
  // With a message rate: processes the records of the last read's buffer
  // one after the other, at most `max`, instead of its first alone, and
  // moves the entry's next record number past them. Returns how many.
  int processBuffer(std::size_t index, int max);
  // The reset closes, waits and opens again. With KeepPosition every log
  // but the one whose fault caused the reset goes on from where it was.
  void reset(int waitMs, std::size_t faultyIndex = kEventLogTableSize);
  void hourCheck();
  std::uint32_t newestRecordNumber(platform::EventLogHandle handle, std::uint64_t* identity = nullptr);
  bool keeping() const { return config_.settings.keepPosition; }
  // Moves every active log with a kept position there when its anchor
  // still holds, and sends a notice for each that cannot.
  void resumeKept();
  // After a record was processed: it becomes the entry's anchor.
  void noteAnchor(EventLogEntry& e, const unsigned char* record, std::size_t size);
  // The record of that number read into buffer_; false when it is not there.
  bool readRecordAt(platform::EventLogHandle handle, std::uint32_t number);
  std::string supportSentence() const;
  const std::string& ownAddress();

  const AgentConfig& config_;
  MessageSink& sink_;
  EventRenderer& renderer_;
  platform::Clock& clock_;
  platform::EventLogApi& api_;
  EventLogTable table_;
  std::vector<unsigned char> buffer_;
  bool backlog_ = false;
  bool hourKnown_ = false;
  int hour_ = 0;
  std::string ownAddress_;
  std::vector<EventLogPosition> kept_;
};

// The hash that identifies a record's content (numbers, times, event,
// source, computer, strings and data), the same for its narrow and its
// wide form.
std::uint64_t eventRecordIdentity(const unsigned char* record, std::size_t size, bool wide);

}  // namespace agent
