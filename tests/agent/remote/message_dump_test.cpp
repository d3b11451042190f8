/*
 * Checks how stamped lines from event logs and log files end up in one dump ordered by time. The
 * tests follow the data: the offset between client and agent clocks, finding a stamp in a
 * free-form line, merging two stamped files, and last MessageDump::collect, which brings these
 * steps together. Expected stamps have the normal form "2011/01/02 10:22:33", whose 19 characters
 * sort as text in the order of time. A fake clock fixes the present, because a stamp without a
 * year is completed from it.
 */
#include "agent/remote/message_dump.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/files.h"
#include "recording_sink.h"
#include "test_support.h"

namespace {

using testsupport::FakeClock;
using testsupport::readFile;
using testsupport::utcSeconds;
using testsupport::writeFile;

TEST(ClockOffsetTest, Cases) {
  FakeClock clock;
  const std::string agent = "2011/01/02 10:00:00";
  struct Case {
    const char* client;
    long offset;
  };
  // The offset is the distance in seconds without a sign, so 09:58:00 and 10:02:00 both give 120,
  // and 10:22:33 gives 22 * 60 + 33 = 1353. A distance above 365 * 86400 = 31536000 counts as no
  // offset, as does text without a valid stamp, such as month 13 or a time without seconds.
  const Case cases[] = {
      {"2011/01/02 10:02:00", 120},        // ahead
      {"2011/01/02 09:58:00", 120},        // behind: still added
      {"2012/02/06 10:00:00", 0},          // 400 days off
      {"2012/01/02 10:00:01", 0},          // one second more than the limit
      {"2012/01/02 10:00:00", 31536000},   // exactly the limit (365 days)
      {"2011-01-02T10:22:33Z", 1353},      // t and z are separators
      {"  2011/01/02 10:00:07", 7},
      {"not a time", 0},
      {"1999/01/02 10:00:00", 0},
      {"2011/13/02 10:00:00", 0},
      {"2011/01/02 10:00", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(agent::clockOffset(c.client, agent, clock, false), c.offset) << c.client;
}

TEST(ClockOffsetTest, MovingTimeStamps) {
  FakeClock clock;
  EXPECT_EQ(agent::moveTimeStamp("2011/01/02 10:00:00", 120, clock), "2011/01/02 10:02:00");
  // The two minutes carry through day, month and year.
  EXPECT_EQ(agent::moveTimeStamp("2011/12/31 23:59:00", 120, clock), "2012/01/01 00:01:00");
  EXPECT_EQ(agent::moveTimeStamp("2011/01/02 10:00:00", 0, clock), "2011/01/02 10:00:00");
  EXPECT_EQ(agent::moveTimeStamp("nonsense", 120, clock), "nonsense");
}

// In mid June, January lies in the past, so the table's January stamps without a year get 2011.
// clock must stay declared before finder: members are built in that order, and finder's
// constructor takes the clock.
class TimeStampTest : public ::testing::Test {
 protected:
  FakeClock clock{utcSeconds(2011, 6, 15, 12, 0, 0)};
  agent::TimeStampFinder finder{clock, false};
  std::string find(const std::string& line) {
    std::string stamp;
    return finder.find(line, &stamp) ? stamp : "none";
  }
};

TEST_F(TimeStampTest, Layouts) {
  struct Case {
    const char* line;
    const char* stamp;
  };
  // All-numeric dates ending in the year are read month first: 01/02/2011 is 2 January. A pm adds
  // 12 hours, except to hour 12. A zone such as Z or +0100 does not shift the time.
  const Case cases[] = {
      {"2011-01-02 10:22:33 service started", "2011/01/02 10:22:33"},
      {"2011-01-02T10:22:33Z", "2011/01/02 10:22:33"},
      {"Jan 2 10:22:33 host sshd: accepted", "2011/01/02 10:22:33"},
      {"Sun Jan 2 2011 10:22:33 x", "2011/01/02 10:22:33"},
      {"Jan 2 2011 10:22:33 x", "2011/01/02 10:22:33"},
      {"host [02/Jan/2011:10:22:33 +0100] \"GET /\"", "2011/01/02 10:22:33"},
      {"02 Jan 2011 10:22:33 x", "2011/01/02 10:22:33"},
      {"01/02/2011 10:22:33 PM x", "2011/01/02 22:22:33"},
      {"01/02/2011 10:22:33pm x", "2011/01/02 22:22:33"},
      {"01/02/2011 12:22:33 PM x", "2011/01/02 12:22:33"},
      {"01/02/2011 10:22:33 AM x", "2011/01/02 10:22:33"},  // am is not recognised: it changes nothing
      {"01/02 10:22:33 x", "2011/01/02 10:22:33"},
      {"Mar/02/2011 10:22:33 x", "2011/03/02 10:22:33"},
      {"  Feb 03 2011 04:05:06", "2011/02/03 04:05:06"},
      {"[] Jan 2 10:22:33", "2011/01/02 10:22:33"},
      {"no time stamp in this line", "none"},
      {"2011-13-02 10:22:33 bad month", "none"},
      {"Jan 2 10:22", "none"},  // no seconds token
      {"", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(find(c.line), c.stamp) << c.line;
}

TEST_F(TimeStampTest, LeadingStampIsMarked) {
  std::string stamp;
  bool leading = false;
  ASSERT_TRUE(finder.find("2011-01-02 10:22:33 x", &stamp, &leading));
  EXPECT_TRUE(leading);
  // leading is still true from the call before, so this also shows that find writes the flag when
  // it is false. A stamp of this layout does not count as leading even at the start of the line.
  ASSERT_TRUE(finder.find("Jan 2 10:22:33 x", &stamp, &leading));
  EXPECT_FALSE(leading);
}

TEST(InferredYearTest, DecemberSeenInJanuaryIsLastYearAndTheYearIsKept) {
  FakeClock clock(utcSeconds(2012, 1, 5, 8, 0, 0));
  agent::TimeStampFinder finder(clock, false);
  std::string stamp;
  // December is a later month than the current January, so the stamp gets the year before.
  ASSERT_TRUE(finder.find("Dec 31 23:59:59 x", &stamp));
  EXPECT_EQ(stamp, "2011/12/31 23:59:59");
  ASSERT_TRUE(finder.find("Jan 5 07:00:00 x", &stamp));
  EXPECT_EQ(stamp, "2012/01/05 07:00:00");
  // The current year and month were taken at the first use and stay.
  clock.set(utcSeconds(2013, 3, 1));
  // With January 2012 kept, February is a later month and goes to 2011. Had the finder asked the
  // clock again, in March 2013, the year would be 2013.
  ASSERT_TRUE(finder.find("Feb 1 00:00:00 x", &stamp));
  EXPECT_EQ(stamp, "2011/02/01 00:00:00");
}

class MergeTest : public testsupport::TempDirTest {
 protected:
  std::string source = dir.file("file.tmp");
  std::string result = dir.file("dump.tmp");
  std::string compile = dir.file("compile.tmp");
  void merge() { agent::mergeDumpFiles(source, result, compile); }
};

TEST_F(MergeTest, Cases) {
  struct Case {
    const char* what;
    const char* dump;
    const char* file;
    const char* merged;
  };
  // A source whose first line has no stamp is ignored as a whole, even if good lines follow, while
  // an unstamped line further down, such as "broken", is dropped alone. On a tie the line already
  // in the dump goes first: d3 before s3.
  const Case cases[] = {
      {"empty source", "2011/01/01 00:00:01 d\n", "", "2011/01/01 00:00:01 d\n"},
      {"source not taking part", "2011/01/01 00:00:01 d\n", "no stamp\n2011/01/01 00:00:00 s\n",
       "2011/01/01 00:00:01 d\n"},
      {"empty dump", "", "2011/01/01 00:00:00 s\n", "2011/01/01 00:00:00 s\n"},
      {"interleaved, equal stamps keep the dump's line first",
       "2011/01/01 00:00:01 d1\n2011/01/01 00:00:03 d3\n2011/01/01 00:00:05 d5\n",
       "2011/01/01 00:00:00 s0\n2011/01/01 00:00:03 s3\nbroken\n2011/01/01 00:00:09 s9\n",
       "2011/01/01 00:00:00 s0\n2011/01/01 00:00:01 d1\n2011/01/01 00:00:03 d3\n2011/01/01 00:00:03 s3\n"
       "2011/01/01 00:00:05 d5\n2011/01/01 00:00:09 s9\n"},
      {"incomplete last line is not taken", "2011/01/01 00:00:01 d\n",
       "2011/01/01 00:00:02 s\n2011/01/01 00:00:03 cut", "2011/01/01 00:00:01 d\n2011/01/01 00:00:02 s\n"},
  };
  for (const Case& c : cases) {
    writeFile(result, c.dump);
    writeFile(source, c.file);
    merge();
    EXPECT_EQ(readFile(result), c.merged) << c.what;
    EXPECT_FALSE(platform::fileExists(source)) << c.what;
    EXPECT_FALSE(platform::fileExists(compile)) << c.what;
  }
}

// Event logs as a table of named entries with scripted dump lines.
class FakeEventLogs : public agent::DumpEventLogs {
 public:
  struct Entry {
    std::string name;
    bool active;
    std::vector<std::string> lines;  // "" gives a record without a line
    std::size_t next = 0;
  };
  void reopenFromStart() override {
    calls.push_back("from start");
    for (Entry& e : entries) e.next = 0;
  }
  void reopenAfterNewest() override { calls.push_back("after newest"); }
  std::size_t entryCount() const override { return entries.size(); }
  bool entryNamed(std::size_t i) const override { return !entries[i].name.empty(); }
  bool entryActive(std::size_t i) const override { return entries[i].active; }
  // False means the log has no more records. True with an empty line is a record that gives
  // nothing to dump, and reading goes on after it.
  bool nextRecordLine(std::size_t i, bool, std::string* line) override {
    Entry& e = entries[i];
    if (e.next >= e.lines.size()) return false;
    *line = e.lines[e.next++];
    return true;
  }
  std::vector<Entry> entries;
  std::vector<std::string> calls;
};

class CollectTest : public testsupport::TempDirTest {
 protected:
  // Adds one monitor's directives in the order of a configuration file. Call it before collect(),
  // which builds the monitor table from them.
  void logFile(const std::string& file, const std::string& name, const std::string& content,
               const char* severity = "info") {
    writeFile(dir.file(file), content);
    config.directives.push_back({"LogFile", dir.file(file)});
    if (!name.empty()) config.directives.push_back({"LogName", name});
    config.directives.push_back({"DefaultFacility", "local1"});
    config.directives.push_back({"DefaultSeverity", severity});
  }
  std::vector<std::string> collect(long offset = 0) {
    table.build();
    agent::MessageDump dump(config, sink, clock, &logs, &table,
                            agent::DumpWorkFiles{dir.file("file.tmp"), dir.file("compile.tmp")});
    dump.collect(offset, now, dir.file("dump.tmp"), "10.0.0.7");
    EXPECT_FALSE(platform::fileExists(dir.file("file.tmp")));
    EXPECT_FALSE(platform::fileExists(dir.file("compile.tmp")));
    return testsupport::splitLines(readFile(dir.file("dump.tmp")));
  }

  // The same instant as clock below; change both together, or the cut-off and the current time no
  // longer agree.
  const std::string now = "2011/01/02 10:00:00";
  agent::AgentConfig config;
  testsupport::RecordingSink sink;
  FakeClock clock{utcSeconds(2011, 1, 2, 10, 0, 0)};
  agent::LogFileMonitorTable table{config, sink, clock};
  FakeEventLogs logs;
};

// The record stamped 10:00:00 equals now and is dropped, while 09:59:59 stays. The record without
// a line and the one too short for a stamp do not keep the System log from being read.
TEST_F(CollectTest, EventRecordsOfTheCurrentSecondAreLeftOut) {
  logs.entries = {{"Application", true,
                   {"2011/01/02 09:59:58 10.0.0.7 user info a", "", "2011/01/02 10:00:00 10.0.0.7 user info now",
                    "short"}},
                  {"System", true, {"2011/01/02 09:59:59 10.0.0.7 user info s"}}};
  EXPECT_EQ(collect(), (std::vector<std::string>{"2011/01/02 09:59:58 10.0.0.7 user info a",
                                                  "2011/01/02 09:59:59 10.0.0.7 user info s"}));
  EXPECT_EQ(logs.calls, (std::vector<std::string>{"from start", "after newest"}));
}

// Security is active but stands behind the inactive System, so its record is missing too.
TEST_F(CollectTest, EventLogsStopAtTheFirstInactiveEntry) {
  logs.entries = {{"Application", true, {"2011/01/02 09:00:00 x a"}},
                  {"System", false, {"2011/01/02 09:00:01 x s"}},
                  {"Security", true, {"2011/01/02 09:00:02 x c"}}};
  EXPECT_EQ(collect(), std::vector<std::string>{"2011/01/02 09:00:00 x a"});
}

// Unlike event records, a line stamped exactly now is taken; one second later it is not. The last
// line has a good stamp but no line feed, so it stays out.
TEST_F(CollectTest, LogLinesOfTheCurrentSecondAreIn) {
  logFile("app.log", "App",
          "2011-01-02 09:59:00  started\n"
          "Jan 2 10:00:00 now\n"
          "Jan 2 10:00:01 future\n"
          "no stamp\n"
          "2011-01-02 09:59:30 unfinished");
  // Of a leading stamp the first 19 characters go; the blank after them stays.
  EXPECT_EQ(collect(), (std::vector<std::string>{"2011/01/02 09:59:00 10.0.0.7 local1 info App  started",
                                                  "2011/01/02 10:00:00 10.0.0.7 local1 info App Jan 2 10:00:00 now"}));
}

// c.log is named and has a good line, yet it stays out because b.log stands before it. The order
// of the monitors thus decides what a dump holds.
TEST_F(CollectTest, AMonitorWithoutLogNameStopsTheWalk) {
  logFile("a.log", "A", "Jan 2 09:00:00 a\n");
  logFile("b.log", "", "Jan 2 09:00:01 b\n");
  logFile("c.log", "C", "Jan 2 09:00:02 c\n");
  EXPECT_EQ(collect(), std::vector<std::string>{"2011/01/02 09:00:00 10.0.0.7 local1 info A Jan 2 09:00:00 a"});
}

// The 08:00:00 line would come first if its severity were not "disabled".
TEST_F(CollectTest, DisabledLinesAreLeftOutAndEqualStampsKeepTheDumpFirst) {
  logs.entries = {{"Application", true, {"2011/01/02 09:00:00 10.0.0.7 user info event"}}};
  logFile("a.log", "A", "Jan 2 09:00:00 same second\n");
  logFile("d.log", "D", "Jan 2 08:00:00 never\n", "disabled");
  EXPECT_EQ(collect(), (std::vector<std::string>{"2011/01/02 09:00:00 10.0.0.7 user info event",
                                                  "2011/01/02 09:00:00 10.0.0.7 local1 info A Jan 2 09:00:00 same second"}));
}

// The event line is already in the dump when a.log is merged into it: 09:02:00 and not 09:04:00
// shows that the merge does not move it again.
TEST_F(CollectTest, EveryLineIsMovedByTheOffsetOnce) {
  logs.entries = {{"Application", true, {"2011/01/02 09:00:00 x event"}}};
  logFile("a.log", "A", "2011-01-02 09:00:30 line\n");
  EXPECT_EQ(collect(120), (std::vector<std::string>{"2011/01/02 09:02:00 x event",
                                                     "2011/01/02 09:02:30 10.0.0.7 local1 info A  line"}));
}

TEST_F(CollectTest, NoSourcesGiveAnEmptyDump) {
  EXPECT_TRUE(collect().empty());
  EXPECT_TRUE(platform::fileExists(dir.file("dump.tmp")));
}

}  // namespace
