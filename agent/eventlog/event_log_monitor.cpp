// The event log monitor: the table, opening and closing, the pass, the
// processing of one record and the resets.
#include "agent/eventlog/event_log_monitor.h"

#include "agent/eventlog/selection.h"
#include "common/support_contact.h"
#include "common/text.h"
#include "platform/event_record.h"
#include "platform/net.h"
#include "platform/registry.h"

namespace agent {

using platform::EventRecordContent;
using platform::EventRecordHeader;
using platform::kEventRecordHeaderSize;
using platform::parseEventRecord;
using platform::readEventRecordHeader;

// The same built-in contact as every other program of the system.
const char* const kDefaultSupportContact = common::kDefaultSupportContact;

namespace {

const char* const kDefaultLogNames[3] = {"Application", "System", "Security"};

const char* const kRegistryKeyError = "Cannot open Services/Eventlog Windows registry key.";
const char* const kResetSentence = "The windows event log monitor will be reset. ";
const char* const kContactOpening = "If this problem persists, please contact ";
const char* const kContactClosing = " for further assistance.";
const char* const kRecordTimeFormat = "%Y/%m/%d %H:%M:%S";

const unsigned long kReadForwards = platform::kEventLogSeekRead | platform::kEventLogForwardsRead;      // 6
const unsigned long kReadBackwards = platform::kEventLogSequentialRead | platform::kEventLogBackwardsRead;  // 9

// The largest record the newest-record read will make room for.
constexpr std::uint32_t kNewestReadMax = 1u << 20;

std::string cut(std::string s, std::size_t max) {
  if (s.size() > max) s.resize(max);
  return s;
}

}  // namespace

EventLogMonitor::EventLogMonitor(const AgentConfig& config, MessageSink& sink, EventRenderer& renderer,
                                 platform::Clock& clock, platform::EventLogApi& api)
    : config_(config), sink_(sink), renderer_(renderer), clock_(clock), api_(api), buffer_(kEventLogReadBuffer) {}

EventLogMonitor::~EventLogMonitor() {
  for (EventLogEntry& e : table_) {
    if (e.handle) api_.close(e.handle);
    e.handle = nullptr;
  }
}

void EventLogMonitor::open() {
  for (int i = 0; i < 3; ++i) table_[i].logName = kDefaultLogNames[i];

  platform::RegistryKey key = platform::openLocalMachineKey(kEventlogRegistryKey);
  if (!key) {
    // Nothing is opened or read until a reload finds the key.
    sink_.errorReport(kRegistryKeyError);
    return;
  }
  std::string name;
  for (unsigned long index = 0; platform::enumSubKey(key, index, kRegistryNameBuffer, &name); ++index) {
    if (name.size() > kEventLogNameMax) continue;
    for (EventLogEntry& e : table_) {
      if (!e.inUse()) {
        e.logName = name;
        break;
      }
      if (common::equalsNoCase(e.logName, name)) {
        e.logName = name;  // the registry's spelling
        break;
      }
    }
  }
  platform::closeKey(key);

  for (EventLogEntry& e : table_) {
    if (!e.inUse()) break;
    e.defaultFacility = cut(config_.eventLogDefaultFacility(e.logName), kEventLogNameMax);
    e.defaultSeverity = cut(config_.eventLogDefaultSeverity(e.logName), kEventLogNameMax);
    e.encoding = cut(config_.eventLogEncoding(e.logName), kEventLogNameMax);
  }
  reopen(StartPosition::AfterNewest);
  if (keeping()) resumeKept();
}

std::uint64_t eventRecordIdentity(const unsigned char* record, std::size_t size, bool wide) {
  EventRecordHeader h;
  if (!readEventRecordHeader(record, size, &h)) return 0;
  const std::uint32_t numbers[] = {h.recordNumber, h.timeGenerated, h.timeWritten, h.eventId,
                                   static_cast<std::uint32_t>(h.eventType) << 16 | h.eventCategory};
  std::uint64_t hash = fnv1a64(numbers, sizeof numbers);
  EventRecordContent c;
  if (!parseEventRecord(record, size, wide, &c)) return hash;
  // Each piece is closed by a unit no text holds, so "ab"+"c" and "a"+"bc"
  // differ; a narrow record's characters above 0xFF were '?' in both reads.
  auto add = [&hash](const std::u16string& text) {
    for (char16_t unit : text) {
      const std::uint16_t u = unit > 0xFF ? static_cast<std::uint16_t>('?') : static_cast<std::uint16_t>(unit);
      hash = fnv1a64(&u, sizeof u, hash);
    }
    const std::uint16_t end = 0xFFFF;
    hash = fnv1a64(&end, sizeof end, hash);
  };
  add(c.sourceName);
  add(c.computerName);
  for (const std::u16string& text : c.strings) add(text);
  return fnv1a64(c.data.data(), c.data.size(), hash);
}

std::vector<EventLogPosition> EventLogMonitor::positions() const {
  std::vector<EventLogPosition> out;
  for (const EventLogEntry& e : table_) {
    if (!e.inUse()) break;
    if (!e.handle || !e.active()) continue;
    out.push_back({e.logName, e.nextRecordNumber, e.anchorRecordNumber, e.anchorIdentity});
  }
  for (const EventLogPosition& k : kept_) {
    bool current = false;
    for (const EventLogPosition& p : out) current = current || common::equalsNoCase(p.logName, k.logName);
    if (!current) out.push_back(k);
  }
  return out;
}

void EventLogMonitor::keepCurrentPositions() {
  if (keeping()) kept_ = positions();
}

bool EventLogMonitor::readRecordAt(platform::EventLogHandle handle, std::uint32_t number) {
  buffer_.resize(kEventLogReadBuffer);
  std::uint32_t read = 0, needed = 0;
  unsigned long error = api_.read(handle, kReadForwards, number, config_.settings.wideEventRecords(), buffer_.data(),
                                  static_cast<std::uint32_t>(buffer_.size()), &read, &needed);
  if (error == platform::kErrorInsufficientBuffer && needed > buffer_.size() && needed <= kNewestReadMax) {
    buffer_.resize(needed);
    error = api_.read(handle, kReadForwards, number, config_.settings.wideEventRecords(), buffer_.data(), needed, &read, &needed);
  }
  buffer_.resize(error == 0 ? read : 0);
  EventRecordHeader h;
  return error == 0 && readEventRecordHeader(buffer_.data(), buffer_.size(), &h) && h.recordNumber == number;
}

void EventLogMonitor::noteAnchor(EventLogEntry& e, const unsigned char* record, std::size_t size) {
  EventRecordHeader h;
  // A malformed record moves the position but is no anchor: the last good
  // record read stays the one a kept position is checked against.
  if (!readEventRecordHeader(record, size, &h) || h.recordNumber + 1 != e.nextRecordNumber) return;
  e.anchorRecordNumber = h.recordNumber;
  e.anchorIdentity = eventRecordIdentity(record, size, config_.settings.wideEventRecords());
}

void EventLogMonitor::resumeKept() {
  for (EventLogEntry& e : table_) {
    if (!e.inUse()) break;
    if (!e.handle || !e.active()) continue;
    const EventLogPosition* kept = nullptr;
    for (const EventLogPosition& k : kept_) {
      if (common::equalsNoCase(k.logName, e.logName)) kept = &k;
    }
    if (!kept) continue;  // a log followed for the first time starts as always
    // An anchor of 0: the log was empty when it was left, so everything it
    // holds now came after.
    const bool holds = kept->anchorRecordNumber == 0 ||
                       (readRecordAt(e.handle, kept->anchorRecordNumber) &&
                        eventRecordIdentity(buffer_.data(), buffer_.size(), config_.settings.wideEventRecords()) ==
                            kept->anchorIdentity);
    if (!holds) {
      sink_.sendOwn(OwnFacility::Internal, OwnSeverity::Notice,
                    e.logName +
                        " event log cannot resume from its kept position: the last record read is no longer "
                        "in the log (cleared, overwritten or another machine's log). Reading goes on after "
                        "its newest record.");
      continue;
    }
    e.nextRecordNumber = kept->nextRecordNumber;
    e.anchorRecordNumber = kept->anchorRecordNumber;
    e.anchorIdentity = kept->anchorIdentity;
  }
  buffer_.resize(kEventLogReadBuffer);
}

void EventLogMonitor::close() {
  for (EventLogEntry& e : table_) {
    if (e.inUse() && e.handle) {
      api_.close(e.handle);
      e.handle = nullptr;
    }
  }
  clock_.sleepMs(kCloseWaitMs);
}

void EventLogMonitor::reopen(StartPosition position) {
  for (EventLogEntry& e : table_) {
    if (!e.inUse()) break;
    if (e.handle) api_.close(e.handle);
    e.handle = api_.open(e.logName);
    if (!e.handle) {
      sink_.programLog("Cannot open " + e.logName + " windows event log");
      continue;
    }
    e.anchorIdentity = 0;
    e.anchorRecordNumber = position == StartPosition::FromStart ? 0 : newestRecordNumber(e.handle, &e.anchorIdentity);
    e.nextRecordNumber = position == StartPosition::FromStart ? 0 : e.anchorRecordNumber + 1;
  }
}

std::uint32_t EventLogMonitor::newestRecordNumber(platform::EventLogHandle handle, std::uint64_t* identity) {
  std::vector<unsigned char> buf(kEventLogReadBuffer);
  std::uint32_t read = 0, needed = 0;
  unsigned long error = api_.read(handle, kReadBackwards, 0, false, buf.data(), static_cast<std::uint32_t>(buf.size()),
                                  &read, &needed);
  // When the newest record is larger than the buffer, make room for it: its
  // number is what the reset after a "too large" record needs to skip it.
  if (error == platform::kErrorInsufficientBuffer && needed > buf.size() && needed <= kNewestReadMax) {
    buf.resize(needed);
    error = api_.read(handle, kReadBackwards, 0, false, buf.data(), needed, &read, &needed);
  }
  EventRecordHeader h;
  // An empty log answers with the end of the log. Its first record will be
  // number 1, so "newest" is 0 and reading starts at that first record;
  // counting it as 1 would never send the first record written after a
  // start or a clear.
  if ((error == platform::kErrorHandleEof || error == 0) && read == 0) return 0;
  if (error != 0 || !readEventRecordHeader(buf.data(), read, &h)) return 1;
  if (identity) *identity = eventRecordIdentity(buf.data(), read, config_.settings.wideEventRecords());
  return h.recordNumber;
}

unsigned long EventLogMonitor::readNext(std::size_t index, std::vector<unsigned char>* buffer) {
  EventLogEntry& e = table_[index];
  buffer->resize(kEventLogReadBuffer);
  std::uint32_t read = 0, needed = 0;
  unsigned long error = api_.read(e.handle, kReadForwards, e.nextRecordNumber, config_.settings.wideEventRecords(),
                                  buffer->data(), kEventLogReadBuffer, &read, &needed);
  if (error == 0 && read == 0) error = platform::kErrorHandleEof;
  buffer->resize(error == 0 ? read : 0);
  return error;
}

std::string EventLogMonitor::supportSentence() const {
  const std::string& contact =
      config_.settings.supportContact.empty() ? std::string(kDefaultSupportContact) : config_.settings.supportContact;
  return std::string(kResetSentence) + kContactOpening + contact + kContactClosing;
}

void EventLogMonitor::pass() {
  const int rate = config_.settings.messageRate;
  const int readLimit = rate > 0 ? rate : kMaxReadsPerPass;
  backlog_ = false;
  for (std::size_t i = 0; i < table_.size(); ++i) {
    EventLogEntry& e = table_[i];
    if (!e.inUse()) break;
    // A log that could not be opened is passed over; the logs after it are
    // still read.
    if (!e.handle || !e.active()) continue;
    int n = 0;
    while (n < readLimit) {
      unsigned long error = readNext(i, &buffer_);
      if (error == 0) {
        if (rate > 0) {
          n += processBuffer(i, readLimit - n);
        } else {
          // Only the first record of the buffer is used; the next read
          // fetches the one after it.
          e.nextRecordNumber = processRecord(i, buffer_.data(), buffer_.size(), nullptr);
          noteAnchor(e, buffer_.data(), buffer_.size());
          ++n;
        }
        continue;
      }
      if (error == platform::kErrorInsufficientBuffer) {
        sink_.sendOwn(OwnFacility::Internal, OwnSeverity::Critical,
                      e.logName + " event log message is too large. " + supportSentence());
        reset(kTooLargeResetWaitMs, i);
      } else if (error == platform::kErrorEventLogFileCorrupt) {
        sink_.sendOwn(OwnFacility::Internal, OwnSeverity::Critical,
                      "The " + e.logName + " event log is corrupt." + supportSentence());
        reset(kCorruptResetWaitMs, i);
      } else if (error == platform::kErrorEventLogFileChanged) {
        sink_.sendOwn(OwnFacility::Internal, OwnSeverity::Notice, e.logName + " event log was cleared.");
        reset(kClearedResetWaitMs, i);
      }
      // Any other error, the end of the log among them: the next pass tries
      // the same record number again.
      break;
    }
    if (n == readLimit && rate > 0) behindCheck(e);
  }
  hourCheck();
}

int EventLogMonitor::processBuffer(std::size_t index, int max) {
  EventLogEntry& e = table_[index];
  std::size_t offset = 0;
  int used = 0;
  while (used < max && offset < buffer_.size()) {
    const std::size_t left = buffer_.size() - offset;
    EventRecordHeader h;
    const bool whole = readEventRecordHeader(buffer_.data() + offset, left, &h) && h.length >= kEventRecordHeaderSize &&
                       h.length <= left && h.length <= kEventRecordMaxLength;
    e.nextRecordNumber = processRecord(index, buffer_.data() + offset, whole ? h.length : left, nullptr);
    noteAnchor(e, buffer_.data() + offset, whole ? h.length : left);
    ++used;
    // After a malformed record the next read starts where processRecord
    // says; its length is not trusted to find the record after it.
    if (!whole || e.nextRecordNumber != h.recordNumber + 1) break;
    offset += h.length;
  }
  return used;
}

void EventLogMonitor::behindCheck(EventLogEntry& e) {
  const std::uint32_t newest = newestRecordNumber(e.handle);
  if (newest < e.nextRecordNumber) return;  // the limit was met by the last record
  backlog_ = true;
  const std::int64_t nowMs = clock_.monotonicMs();
  if (e.behindNoticed && nowMs - e.behindNoticeMs < kBehindNoticeIntervalMs) return;
  e.behindNoticed = true;
  e.behindNoticeMs = nowMs;
  const std::uint32_t behind = newest - e.nextRecordNumber + 1;
  sink_.sendOwn(OwnFacility::Internal, OwnSeverity::Warning,
                e.logName + " event log is " + std::to_string(behind) + " records behind at MessageRate " +
                    std::to_string(config_.settings.messageRate) + ".");
}

std::uint32_t EventLogMonitor::processRecord(std::size_t index, const unsigned char* record, std::size_t size,
                                             std::string* outputLine) {
  EventLogEntry& e = table_[index];
  if (outputLine) outputLine->clear();
  EventRecordHeader h;
  // A length that cannot even hold the fixed part is as malformed as 0.
  if (!readEventRecordHeader(record, size, &h) || h.length < kEventRecordHeaderSize ||
      h.length > kEventRecordMaxLength || h.numStrings > kEventRecordMaxStrings) {
    return e.nextRecordNumber + 1;
  }
  // The record's own length bounds everything rendering reads.
  const std::size_t length = h.length < size ? h.length : size;
  std::string text = renderer_.render(e.logName, record, length);

  std::string facility, severity;
  if (!selectForEventRecord(config_, e.logName, h.eventType, e.defaultFacility, e.defaultSeverity, text, &facility,
                            &severity)) {
    return h.recordNumber + 1;
  }
  if (!outputLine) {
    sink_.sendEvent(facility, severity, text, e.logName, static_cast<int>(h.eventId & 0xffff));
  } else {
    std::string when = platform::formatTime(kRecordTimeFormat, clock_.localTime(h.timeWritten));
    *outputLine = when + " " + ownAddress() + " " + facility + " " + severity + " " + text;
  }
  return h.recordNumber + 1;
}

const std::string& EventLogMonitor::ownAddress() {
  if (ownAddress_.empty()) {
    std::uint32_t address = 0x7f000001;
    platform::ownAddress(&address);  // looked up once; the loopback address when it fails
    ownAddress_ = platform::dottedAddress(address);
  }
  return ownAddress_;
}

void EventLogMonitor::reset(int waitMs, std::size_t faultyIndex) {
  if (keeping()) {
    kept_ = positions();
    // The log at fault starts after its newest record as without the
    // setting: going on from a record too large to read, or from a log
    // that was cleared or is corrupt, would only meet the fault again.
    if (faultyIndex < table_.size()) {
      for (std::size_t k = 0; k < kept_.size(); ++k) {
        if (common::equalsNoCase(kept_[k].logName, table_[faultyIndex].logName)) {
          kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(k));
          break;
        }
      }
    }
  }
  close();
  clock_.sleepMs(waitMs);
  reopen(StartPosition::AfterNewest);
  if (keeping()) resumeKept();
}

void EventLogMonitor::hourCheck() {
  int hour = clock_.localTime(clock_.now()).tm_hour;
  if (!hourKnown_) {
    hourKnown_ = true;
    hour_ = hour;
    return;
  }
  if (hour != hour_) {
    reset(kHourResetWaitMs);
    hour_ = hour;
  }
}

}  // namespace agent
