// Shared pieces of the event log tests: a host world of their own for each
// test (registry and event log store under a temporary VM_HOST_ROOT), a
// sink that records what the agent sends, and record building.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/event_record.h"
#include "platform/eventlog.h"
#include "platform/hostroot.h"
#include "platform/registry.h"
#include "recording_sink.h"
#include "test_support.h"

namespace eventlogtest {

using testsupport::RecordingSink;

// A test with its own host root.
class HostWorldTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override { platform::setEnv(platform::kHostRootVariable, dir.path()); }

  static std::string logKey(const std::string& log) {
    return std::string("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\") + log;
  }
  // A log in the registry and in the store.
  static void addLog(const std::string& log) {
    ASSERT_TRUE(platform::createLocalMachineKey(logKey(log)));
    ASSERT_EQ(0u, platform::createEventLog(log));
  }
  static void addSource(const std::string& log, const std::string& source, const std::string& messageFile) {
    ASSERT_TRUE(platform::setLocalMachineString(logKey(log) + "\\" + source, "EventMessageFile", messageFile));
  }
  static void write(const std::string& log, const std::string& source, std::uint32_t id, std::uint16_t type,
                    const std::vector<std::string>& strings = {}) {
    platform::EventToWrite e;
    e.logName = log;
    e.sourceName = source;
    e.eventId = id;
    e.eventType = type;
    e.strings = strings;
    ASSERT_EQ(0u, platform::writeEvent(e));
  }
};

// A record's bytes in the narrow or wide form.
inline std::vector<unsigned char> makeRecord(const std::u16string& source, std::uint32_t eventId,
                                             const std::vector<std::u16string>& strings, bool wide,
                                             std::uint16_t type = 4, std::uint32_t number = 1) {
  platform::EventRecordContent c;
  c.header.recordNumber = number;
  c.header.eventId = eventId;
  c.header.eventType = type;
  c.header.timeWritten = 1300000000;
  c.sourceName = source;
  c.computerName = u"HOST";
  c.strings = strings;
  return platform::buildEventRecord(c, wide);
}

}  // namespace eventlogtest
