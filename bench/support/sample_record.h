// The event record the event log benchmarks render: an information record,
// event 1000 of source Svc on HOST, with two insertion strings.
#pragma once

#include <string>
#include <vector>

#include "platform/event_record.h"

namespace bench {

inline std::vector<unsigned char> serviceRecord(const std::u16string& first, const std::u16string& second) {
  platform::EventRecordContent c;
  c.header.eventId = 1000;
  c.header.eventType = 4;
  c.sourceName = u"Svc";
  c.computerName = u"HOST";
  c.strings = {first, second};
  return platform::buildEventRecord(c, false);
}

}  // namespace bench
