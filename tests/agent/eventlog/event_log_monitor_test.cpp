// The event log monitor against the host event log store, with a fake
// clock: the table, active logs, positions, the three error reactions, the
// hourly reset and the processing of one record.
#include "agent/eventlog/event_log_monitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "eventlog_world.h"
#include "platform/net.h"

namespace {

using eventlogtest::HostWorldTest;
using eventlogtest::RecordingSink;

// The host store with counts, and logs that refuse to open.
class CountingEventLog : public platform::EventLogApi {
 public:
  // Counts each attempt, also one that is refused, so a test can tell a log that failed to open
  // from one that was never tried.
  platform::EventLogHandle open(const std::string& logName) override {
    ++opens[logName];
    if (refused.count(logName)) return nullptr;
    platform::EventLogHandle h = real.open(logName);
    if (h) names[h] = logName;
    return h;
  }
  unsigned long read(platform::EventLogHandle handle, unsigned long flags, std::uint32_t recordNumber, bool wide,
                     unsigned char* buffer, std::uint32_t size, std::uint32_t* bytesRead,
                     std::uint32_t* minNeeded) override {
    if (flags & platform::kEventLogSeekRead) ++reads[names[handle]];  // the pass's reads, not the newest-record read
    return real.read(handle, flags, recordNumber, wide, buffer, size, bytesRead, minNeeded);
  }
  void close(platform::EventLogHandle handle) override {
    // Closed handles leave the map, so its size is the number of handles open at that moment.
    // CloseWaitsAndReopenChoosesThePosition relies on this.
    names.erase(handle);
    real.close(handle);
  }
  platform::EventLogApi& real = platform::systemEventLog();
  std::map<std::string, int> opens;
  std::map<std::string, int> reads;
  std::map<platform::EventLogHandle, std::string> names;
  std::set<std::string> refused;
};

class Monitor : public HostWorldTest {
 protected:
  void SetUp() override {
    HostWorldTest::SetUp();
    for (const char* log : {"Application", "Security", "System"}) addLog(log);
  }
  // An EventLog block with both defaults.
  void follow(const std::string& log, const std::string& facility = "local1", const std::string& severity = "auto") {
    config.directives.push_back({"EventLog", log});
    // An empty argument leaves its directive out, which makes a block with only one of the
    // defaults. The defaults have to come after the EventLog line that they belong to.
    if (!facility.empty()) config.directives.push_back({"DefaultFacility", facility});
    if (!severity.empty()) config.directives.push_back({"DefaultSeverity", severity});
  }
  // Configuration, rules and logs have to be in place before this call. open() fixes the reading
  // positions, so records written earlier are passed over and those written later are sent.
  agent::EventLogMonitor& start() {
    monitor = std::make_unique<agent::EventLogMonitor>(config, sink, renderer, clock, api);
    monitor->open();
    return *monitor;
  }
  // Writes n records "name-1" ... into a log.
  void writeMany(const std::string& log, int n, const std::string& name = "r") {
    // Event ID 1 and type 4, information. With severity auto this type becomes info in Application
    // and notice in System.
    for (int i = 1; i <= n; ++i) write(log, "Src", 1, 4, {name + "-" + std::to_string(i)});
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const agent::EventLogEntry& e : monitor->table()) {
      if (e.inUse()) out.push_back(e.logName);
    }
    return out;
  }
  std::size_t sentCount() const { return sink.sent.size(); }

  agent::AgentConfig config;
  RecordingSink sink;
  // The clock starts on a full hour, so a test that advances it by 3600 seconds in all meets the
  // hour change exactly at that point.
  testsupport::FakeClock clock{testsupport::utcSeconds(2011, 3, 13, 10, 0, 0)};
  agent::EventRenderer renderer{config, dir.file("QX-sysmsg.dat")};
  CountingEventLog api;
  // Declared last and therefore destroyed first, while the sink, renderer, clock and event log API
  // handed to it still exist.
  std::unique_ptr<agent::EventLogMonitor> monitor;
};

TEST_F(Monitor, TableStartsWithTheThreeLogsThenTheRegistryOrder) {
  addLog("Zeta");
  addLog("Alpha");
  addLog(std::string(49, 'b'));
  addLog(std::string(50, 'c'));  // too long: not followed
  // Entry 0 takes the registry's spelling of its name.
  const std::string key = dir.path() + "/registry/HKLM/SYSTEM/CurrentControlSet/Services/Eventlog/";
  // On the host the registry is a directory tree, so renaming a directory changes the spelling of
  // a key. The log must still be recognised as entry 0 when only its case differs.
  std::filesystem::rename(key + "Application", key + "APPLICATION");
  start();
  // The three standard logs keep a fixed order, whatever order they were added in. The others come
  // sorted without regard to case: the name made of b's stands between Alpha and Zeta, although a
  // byte comparison would put it last.
  EXPECT_EQ((std::vector<std::string>{"APPLICATION", "System", "Security", "Alpha", std::string(49, 'b'), "Zeta"}),
            names());
  EXPECT_TRUE(sink.errors.empty());
}

TEST_F(Monitor, AtMostSixteenLogs) {
  for (int i = 0; i < 20; ++i) addLog("Log" + std::string(1, static_cast<char>('A' + i)));
  start();
  std::vector<std::string> n = names();
  ASSERT_EQ(16u, n.size());
  // The three standard logs take the first entries, which leaves 13 of the 16 for LogA to LogM.
  // LogN to LogT are dropped.
  EXPECT_EQ("LogM", n.back());
}

TEST_F(Monitor, OnlyActiveLogsAreRead) {
  addLog("Other");
  follow("System");
  follow("Other", "local2", "");  // a DefaultFacility alone leaves the log unread
  follow("NotInRegistry");        // named in the configuration only: no effect
  // Gives each of these logs a newest record before the start, so that the single message expected
  // below can only come from what is written afterwards.
  for (const char* log : {"System", "Application", "Other"}) write(log, "Src", 1, 4, {"before"});
  start();
  write("System", "Service Control Manager", 7036, 4, {"Spooler", "running"});
  write("Application", "Src", 1, 4, {"x"});
  write("Other", "Src", 1, 4, {"x"});
  monitor->pass();
  ASSERT_EQ(1u, sentCount());
  EXPECT_EQ("local1", sink.sent[0].facility);
  EXPECT_EQ("notice", sink.sent[0].severity);  // information in System
  EXPECT_EQ("System 7036: Service Control Manager: Spooler running ", sink.sent[0].text);
  EXPECT_EQ(0, api.reads["Application"]);
  EXPECT_EQ(0, api.reads["Other"]);
  EXPECT_EQ(1, api.opens["Application"]);  // opened all the same
  EXPECT_EQ(0, api.opens["NotInRegistry"]);
  EXPECT_TRUE(sink.errors.empty());
  EXPECT_TRUE(sink.logged.empty());
}

TEST_F(Monitor, RecordsWrittenBeforeTheStartAreNotSent) {
  follow("Application");
  writeMany("Application", 3, "old");
  start();
  writeMany("Application", 2, "new");
  monitor->pass();
  EXPECT_EQ((std::vector<std::string>{"Application 1: Src: new-1 ", "Application 1: Src: new-2 "}), sink.texts());
}

TEST_F(Monitor, AnEmptyLogIsReadFromItsFirstRecord) {
  follow("Application");
  start();
  // In an empty log there is no newest record to start after, so the position is 1, the number
  // that the first record will get.
  EXPECT_EQ(1u, monitor->table()[0].nextRecordNumber);
  monitor->pass();  // nothing there yet: the end of the log, no report
  EXPECT_TRUE(sink.sent.empty());
  writeMany("Application", 2);
  monitor->pass();
  EXPECT_EQ((std::vector<std::string>{"Application 1: Src: r-1 ", "Application 1: Src: r-2 "}), sink.texts());
}

TEST_F(Monitor, ALogClearedToEmptyIsFollowedFromItsFirstRecord) {
  follow("Application");
  write("Application", "Src", 1, 4, {"before"});
  start();
  ASSERT_EQ(0u, platform::clearEventLog("Application"));
  monitor->pass();  // the clear is seen and the monitor reset on the empty log
  ASSERT_EQ(1u, sentCount());
  EXPECT_EQ("Application event log was cleared.", sink.sent[0].text);
  // The reset found an empty log and so went to its first record, as at a start on an empty log. A
  // position kept from before the clear would miss this record.
  writeMany("Application", 1, "after");
  monitor->pass();
  ASSERT_EQ(2u, sentCount());
  EXPECT_EQ("Application 1: Src: after-1 ", sink.sent[1].text);
}

TEST_F(Monitor, AtMost99RecordsPerLogAndPass) {
  follow("Application");
  follow("System");
  write("Application", "Src", 1, 4, {"before"});
  write("System", "Src", 1, 4, {"before"});
  start();
  writeMany("Application", 150, "a");
  writeMany("System", 1, "s");
  monitor->pass();
  // 99 records from Application and one from System. The limit holds for each log separately, so a
  // busy log cannot keep the logs after it from being read in the same pass.
  ASSERT_EQ(100u, sentCount());
  EXPECT_EQ("Application 1: Src: a-99 ", sink.sent[98].text);
  EXPECT_EQ("System 1: Src: s-1 ", sink.sent[99].text);
  monitor->pass();
  // The remaining 51 of the 150 records follow, 100 + 51 = 151. None is lost or repeated at the
  // border between the passes.
  ASSERT_EQ(151u, sentCount());
  EXPECT_EQ("Application 1: Src: a-150 ", sink.sent[150].text);
  monitor->pass();
  EXPECT_EQ(151u, sentCount());
}

// With a message rate a log gives as many records a pass as that rate
// sends in a second; without one, 99.
TEST_F(Monitor, RecordsPerLogAndPassFollowTheMessageRate) {
  const struct {
    int rate;
    std::size_t firstPass;
  } cases[] = {{0, 99}, {40, 40}, {250, 250}, {1000, 300}};
  for (const auto& c : cases) {
    // The object is assigned in place because the renderer was constructed with it. A clean
    // configuration also removes the EventLog block of the previous case.
    config = agent::AgentConfig();
    config.settings.messageRate = c.rate;
    sink.sent.clear();
    // A log of its own for each rate keeps the records of earlier cases out of the count.
    const std::string log = "Rate" + std::to_string(c.rate);
    addLog(log);
    follow(log);
    start();
    writeMany(log, 300, "x");
    monitor->pass();
    std::vector<std::string> records;
    // With a rate set, a log that is not read to its end also produces a notice about falling
    // behind. The filter keeps only the records themselves.
    for (const std::string& t : sink.takeTexts()) {
      if (t.rfind(log + " 1: Src: x-", 0) == 0) records.push_back(t);
    }
    // At rate 1000 the pass ends after 300 because the log holds no more.
    ASSERT_EQ(records.size(), c.firstPass) << c.rate;
    EXPECT_EQ(records.back(), log + " 1: Src: x-" + std::to_string(c.firstPass) + " ") << c.rate;
    // Leftover records count as a backlog only when a rate is set: at rate 0 another 201 records
    // wait and it is still false, at rate 40 it is true with 260 waiting.
    EXPECT_EQ(monitor->backlog(), c.rate > 0 && c.firstPass < 300) << c.rate;
  }
}

// A log that grows faster than the rate sends is reported with how far
// behind it is, once an hour; a log the rate keeps up with, never.
TEST_F(Monitor, ALogThatFallsBehindSaysSoOnceAnHour) {
  config.settings.messageRate = 10;
  follow("Application");
  follow("System");
  start();
  writeMany("Application", 50, "a");
  writeMany("System", 10, "s");  // exactly one pass's worth
  const struct {
    int advanceSecs;
    const char* notice;  // empty: none in this pass
  } steps[] = {
      {0, "Application event log is 40 records behind at MessageRate 10."},
      {1800, ""},
      {1799, ""},  // 3599 s after the notice
      {1, "Application event log is 10 records behind at MessageRate 10."},
  };
  // Each pass sends 10 of the 50 Application records, leaving 40, 30, 20 and 10. The notice gives
  // the number left after the pass, so the first says 40. The second and third passes stay silent,
  // and the fourth, 3600 seconds after the first notice, says 10.
  for (const auto& step : steps) {
    clock.advance(step.advanceSecs);
    monitor->pass();
    std::vector<testsupport::SentMessage> notices;
    for (const testsupport::SentMessage& m : sink.sent) {
      // Messages about the monitor itself carry the facility internal, which tells them from the
      // forwarded records of both logs.
      if (m.facility == "internal") notices.push_back(m);
    }
    sink.sent.clear();
    if (std::string(step.notice).empty()) {
      EXPECT_TRUE(notices.empty()) << step.advanceSecs;
    } else {
      EXPECT_EQ(notices, (std::vector<testsupport::SentMessage>{{"internal", "warning", step.notice}}))
          << step.advanceSecs;
    }
  }
  // The hourly reset has passed over the last ten records: nothing is
  // behind any more.
  monitor->pass();
  EXPECT_FALSE(monitor->backlog());
  EXPECT_TRUE(sink.sent.empty());
}

TEST_F(Monitor, ClearedLogIsReportedAndFollowedFromItsNewestRecord) {
  follow("Application");
  write("Application", "Src", 1, 4, {"before"});
  start();
  writeMany("Application", 2, "first");
  monitor->pass();
  ASSERT_EQ(2u, sentCount());

  ASSERT_EQ(0u, platform::clearEventLog("Application"));
  writeMany("Application", 3, "meanwhile");  // written before the reset: skipped
  // Forgets the sleeps of the start, so that the list compared below holds only those of this
  // pass.
  clock.sleeps.clear();
  monitor->pass();
  ASSERT_EQ(3u, sentCount());
  EXPECT_EQ("internal", sink.sent[2].facility);
  EXPECT_EQ("notice", sink.sent[2].severity);
  EXPECT_EQ("Application event log was cleared.", sink.sent[2].text);
  // The first 500 is the wait that close() makes. The second value depends on the cause of the
  // reset: 5000 after a cleared log or a record that is too large, 1000 after a corrupt log and
  // 500 at the change of the hour.
  EXPECT_EQ((std::vector<int>{500, 5000}), clock.sleeps);

  writeMany("Application", 2, "after");
  monitor->pass();
  std::vector<std::string> texts = sink.texts();
  // The first three texts are the two records sent before the clear and the notice about it. From
  // there on only the new records may follow, which shows that the three written in between were
  // skipped.
  EXPECT_EQ((std::vector<std::string>{"Application 1: Src: after-1 ", "Application 1: Src: after-2 "}),
            std::vector<std::string>(texts.begin() + 3, texts.end()));
}

TEST_F(Monitor, TooLargeRecordIsReportedAndSkipped) {
  follow("Application");
  write("Application", "Src", 1, 4, {"before"});
  start();
  // With 25000 characters the record is longer than the 20000 bytes that a record may have.
  write("Application", "Src", 1, 4, {std::string(25000, 'x')});
  clock.sleeps.clear();
  monitor->pass();
  ASSERT_EQ(1u, sentCount());
  EXPECT_EQ("internal", sink.sent[0].facility);
  EXPECT_EQ("critical", sink.sent[0].severity);
  EXPECT_EQ(
      "Application event log message is too large. The windows event log monitor will be reset. "
      "If this problem persists, please contact your Vormetta support representative for further assistance.",
      sink.sent[0].text);
  EXPECT_EQ((std::vector<int>{500, 5000}), clock.sleeps);

  // The reset starts after the large record, even though it is the newest.
  monitor->pass();
  // Had the reset gone back to the large record, this pass would report it a second time, and so
  // would each one after it.
  EXPECT_EQ(1u, sentCount());
  write("Application", "Src", 1, 4, {"after"});
  monitor->pass();
  ASSERT_EQ(2u, sentCount());
  EXPECT_EQ("Application 1: Src: after ", sink.sent[1].text);
}

TEST_F(Monitor, CorruptLogIsReportedWithTheConfiguredContact) {
  // This text takes the place of the default wording, "your Vormetta support representative", in
  // the messages that ask the reader to get help.
  config.settings.supportContact = "the help desk at extension 4711";
  follow("System");
  write("System", "Src", 1, 4, {"before"});
  start();
  write("System", "Src", 1, 4, {"damaged"});
  std::string path = dir.path() + "/eventlog/System.evt";
  std::string content = testsupport::readFile(path);
  // A record carries its length at both ends. Flipping one bit in the copy at the end makes the
  // two disagree, and the read then reports the log as corrupt.
  content[content.size() - 4] ^= 0x40;  // the trailing length of the new record
  testsupport::writeFile(path, content);
  clock.sleeps.clear();
  monitor->pass();
  ASSERT_EQ(1u, sentCount());
  EXPECT_EQ("critical", sink.sent[0].severity);
  EXPECT_EQ(
      "The System event log is corrupt.The windows event log monitor will be reset. "
      "If this problem persists, please contact the help desk at extension 4711 for further assistance.",
      sink.sent[0].text);
  EXPECT_EQ((std::vector<int>{500, 1000}), clock.sleeps);
}

TEST_F(Monitor, HourlyResetAtEveryChangeOfTheHour) {
  follow("Application");
  write("Application", "Src", 1, 4, {"before"});
  // One second before midnight, so the hour goes from 23 to 0. The reset must follow from the hour
  // being different, not from it being greater.
  clock.set(testsupport::utcSeconds(2011, 3, 13, 23, 59, 59));
  start();
  monitor->pass();  // the first check records the hour
  EXPECT_EQ(1, api.opens["Application"]);
  clock.advance(1);  // 0:00
  writeMany("Application", 2, "late");  // written before the reset: skipped
  clock.sleeps.clear();
  monitor->pass();
  EXPECT_EQ(2u, sentCount());  // read before the hour check
  EXPECT_EQ(2, api.opens["Application"]);
  // Security has no EventLog block and is not read, yet the reset closes and opens it like the
  // logs that are followed.
  EXPECT_EQ(2, api.opens["Security"]);
  EXPECT_EQ((std::vector<int>{500, 500}), clock.sleeps);
  monitor->pass();  // same hour: nothing
  EXPECT_EQ(2, api.opens["Application"]);
  clock.advance(3600);  // 1:00
  monitor->pass();
  EXPECT_EQ(3, api.opens["Application"]);
}

TEST_F(Monitor, ALogThatCannotBeOpenedDoesNotStopTheLogsAfterIt) {
  addLog("Alpha");
  addLog("Beta");
  // Both refused logs have a followed log behind them in the table or in the registry order, so
  // stopping at the first failure would lose the records of Beta.
  api.refused = {"System", "Alpha"};
  follow("Application");
  follow("System");
  follow("Alpha");
  follow("Beta");
  start();
  writeMany("Application", 2, "app");
  writeMany("Beta", 2, "beta");
  monitor->pass();
  EXPECT_EQ((std::vector<std::string>{"Application 1: Src: app-1 ", "Application 1: Src: app-2 ",
                                      "Beta 1: Src: beta-1 ", "Beta 1: Src: beta-2 "}),
            sink.texts());
  // The failures go to the log only, once for each refused log. The pass after the start adds no
  // second line for them.
  EXPECT_EQ((std::vector<std::string>{"Cannot open System windows event log", "Cannot open Alpha windows event log"}),
            sink.logged);
}

TEST_F(Monitor, WithoutTheRegistryKeyNothingIsFollowed) {
  testsupport::TempDir empty;
  // An empty directory as host root stands for a machine without the key. The monitor then has no
  // table entries to open, and a pass must still be harmless.
  platform::setEnv(platform::kHostRootVariable, empty.path());
  follow("Application");
  start();
  EXPECT_EQ((std::vector<std::string>{"Cannot open Services/Eventlog Windows registry key."}), sink.errors);
  monitor->pass();
  EXPECT_TRUE(api.opens.empty());
  EXPECT_TRUE(sink.sent.empty());
}

TEST_F(Monitor, CloseWaitsAndReopenChoosesThePosition) {
  follow("Application");
  writeMany("Application", 4);
  start();
  // The newest of the four records has number 4, so reading goes on at 5.
  EXPECT_EQ(5u, monitor->table()[0].nextRecordNumber);
  clock.sleeps.clear();
  monitor->close();
  EXPECT_EQ(nullptr, monitor->table()[0].handle);
  EXPECT_EQ((std::vector<int>{500}), clock.sleeps);
  monitor->reopen(agent::StartPosition::FromStart);
  EXPECT_NE(nullptr, monitor->table()[0].handle);
  // FromStart leaves the position at 0, which differs from the 1 given to an empty log by a start
  // after the newest record.
  EXPECT_EQ(0u, monitor->table()[0].nextRecordNumber);
  monitor->reopen(agent::StartPosition::AfterNewest);
  EXPECT_EQ(5u, monitor->table()[0].nextRecordNumber);
  // The second reopen() came while the logs were open. It has to close them first, otherwise six
  // handles would be listed here instead of one for each of the three logs.
  EXPECT_TRUE(api.names.size() == 3u);  // no handle left behind
}

TEST_F(Monitor, RulesChooseFacilityAndSeverityAndCanDropRecords) {
  follow("Application", "user", "auto");
  // Each Use directive takes effect for records that contain the keyword in the MatchKeyWord line
  // after it. The severity disabled drops the record.
  config.directives.push_back({"UseSeverity", "disabled"});
  config.directives.push_back({"MatchKeyWord", "secret"});
  config.directives.push_back({"UseFacility", "local5"});
  config.directives.push_back({"MatchKeyWord", "disk"});
  write("Application", "Src", 1, 4, {"before"});
  start();
  write("Application", "Src", 1, 2, {"disk full"});
  write("Application", "Src", 1, 1, {"secret disk"});
  write("Application", "Src", 1, 4, {"plain"});
  monitor->pass();
  // "secret disk" matches both rules and is dropped, although the disk rule alone would send it.
  // "disk full" gets local5 from its rule and warning from its type 2. "plain" matches neither and
  // falls back to the defaults, user and auto.
  ASSERT_EQ(2u, sentCount());
  EXPECT_EQ("local5", sink.sent[0].facility);
  EXPECT_EQ("warning", sink.sent[0].severity);
  EXPECT_EQ("user", sink.sent[1].facility);
  EXPECT_EQ("info", sink.sent[1].severity);
}

TEST_F(Monitor, UnicodeModeReadsWideRecords) {
  config.settings.unicode = true;
  follow("Application");
  write("Application", "Src", 1, 4, {"before"});
  start();
  write("Application", "S\xc3\xa9rvice", 1, 4, {"\xe4\xb8\xad"});
  monitor->pass();
  ASSERT_EQ(1u, sentCount());
  EXPECT_EQ("Application 1: S\xe9rvice: cs://uni([4e][2d])// ", sink.sent[0].text);
}

TEST_F(Monitor, ProcessRecordWithAnOutputLine) {
  follow("System", "local1", "error");
  start();
  std::vector<unsigned char> r = eventlogtest::makeRecord(u"Svc", 7036, {u"x"}, false, 4, 41);
  std::string line;
  // Index 1 is System in the table. The return value is the number of the record to read next, 41
  // + 1. With a line to fill, the text goes there and nothing is sent.
  EXPECT_EQ(42u, monitor->processRecord(1, r.data(), r.size(), &line));
  std::uint32_t address = 0x7f000001;
  platform::ownAddress(&address);
  // 1300000000 is 2011/03/13 07:06:40 in the fake clock's (UTC) local time.
  EXPECT_EQ("2011/03/13 07:06:40 " + platform::dottedAddress(address) + " local1 error System 7036: Svc: x ", line);
  EXPECT_TRUE(sink.sent.empty());
}

TEST_F(Monitor, MalformedRecordsArePassedOver) {
  follow("System");
  start();
  // The records below carry number 41, but the result must be 11: for a malformed record the
  // monitor counts on from its own position and does not use the number in the record.
  monitor->setNextRecordNumber(1, 10);
  std::vector<unsigned char> good = eventlogtest::makeRecord(u"Svc", 1, {u"x"}, false, 4, 41);
  struct Case {
    const char* what;
    std::vector<unsigned char> record;
  } cases[] = {
      {"length 0", good},
      {"length below the fixed part", good},
      {"length above 20000", good},
      {"65 strings", eventlogtest::makeRecord(u"Svc", 1, std::vector<std::u16string>(65, u"s"), false)},
      {"shorter than the fixed part", std::vector<unsigned char>(good.begin(), good.begin() + 20)},
  };
  // The length stands at the front with its low byte first. Clearing two bytes is enough to make
  // it 0, as the record is too short to use the upper two.
  cases[0].record[0] = cases[0].record[1] = 0;
  cases[1].record[0] = 40;
  cases[2].record[0] = 0x21, cases[2].record[1] = 0x4e;  // 20001
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case gives 11 again, so processRecord() returns the next position without storing it in
    // the table.
    EXPECT_EQ(11u, monitor->processRecord(1, k.record.data(), k.record.size(), nullptr));
  }
  EXPECT_TRUE(sink.sent.empty());
  // 64 strings are still processed.
  std::vector<unsigned char> r64 = eventlogtest::makeRecord(u"Svc", 1, std::vector<std::u16string>(64, u"s"), false);
  // This record is accepted, so the result comes from its own number, 1, and no longer from the
  // position 10 set above.
  EXPECT_EQ(2u, monitor->processRecord(1, r64.data(), r64.size(), nullptr));
  EXPECT_EQ(1u, sentCount());
}

}  // namespace
