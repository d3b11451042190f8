// Reading the event logs through for the message dump.
#include "agent/remote/monitor_event_logs.h"

namespace agent {

void MonitorEventLogs::reopenFromStart() {
  monitor_.close();
  monitor_.reopen(StartPosition::FromStart);
}

void MonitorEventLogs::reopenAfterNewest() {
  // Records written during the dump are passed over by the normal pass too.
  monitor_.close();
  monitor_.reopen(StartPosition::AfterNewest);
}

bool MonitorEventLogs::nextRecordLine(std::size_t index, bool first, std::string* line) {
  line->clear();
  const EventLogEntry& e = monitor_.table()[index];
  if (!e.handle) return false;
  if (first) {
    // The oldest record: a sequential read, since there is no record number
    // to seek to before anything is known of the log.
    buffer_.resize(kEventLogReadBuffer);
    std::uint32_t read = 0, needed = 0;
    unsigned long error =
        api_.read(e.handle, platform::kEventLogSequentialRead | platform::kEventLogForwardsRead, 0,
                  config_.settings.wideEventRecords(), buffer_.data(), kEventLogReadBuffer, &read, &needed);
    if (error != 0 || read == 0) return false;
    buffer_.resize(read);
  } else if (monitor_.readNext(index, &buffer_) != 0) {
    return false;
  }
  monitor_.setNextRecordNumber(index, monitor_.processRecord(index, buffer_.data(), buffer_.size(), line));
  return true;
}

}  // namespace agent
