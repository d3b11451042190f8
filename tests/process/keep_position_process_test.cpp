// The real QX-sysmsg with KeepPosition on, the host event log and real log
// files: what is written while the agent is stopped, killed, reloading or
// resetting arrives, and what it cannot go on from is said once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "agent/position_file.h"
#include "agent_process.h"
#include "platform/env.h"
#include "platform/eventlog.h"
#include "platform/files.h"
#include "platform/hostroot.h"
#include "platform/net.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::string& kStartup = testsupport::kForegroundStartupDatagram;

// The datagrams of a System record "record N" (local1, info) and of a line
// "line N" of the file named f (user, info).
std::string recordDatagram(int n) { return "<142>System 2: Disk: record " + std::to_string(n) + " " + '\0'; }
std::string lineDatagram(int n) { return "<14>f line " + std::to_string(n) + '\0'; }
std::string notice(const std::string& text) { return "<45>" + text + '\0'; }

// The number in a record or line datagram, or -1 for any other.
int numberIn(const std::string& datagram, const std::string& head) {
  if (datagram.compare(0, head.size(), head) != 0) return -1;
  return std::atoi(datagram.c_str() + head.size());
}
int recordNumberIn(const std::string& d) { return numberIn(d, "<142>System 2: Disk: record "); }
int lineNumberIn(const std::string& d) { return numberIn(d, "<14>f line "); }

class KeepPositionProcess : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    agentDir = dir.file("agent");
    program = testsupport::copyProgram("QX-sysmsg", agentDir);
    platform::setEnv(platform::kHostRootVariable, dir.file("host"));
    fs::create_directories(dir.file("host"));
    tool({"register", "System", "Disk"});
    tool({"register", "Application", "App"});
    // The logs are not empty when the agent first opens them.
    writeRecord("System", 0);
    writeRecord("Application", 0);
    logFile = dir.file("app.log");
    testsupport::writeFile(logFile, "line 0\n");
  }
  void TearDown() override { platform::setEnv(platform::kHostRootVariable, ""); }

  void tool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {testsupport::programFile("vm-eventlog")};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(0, platform::runProcess(argv, platform::ProcessOptions(), 20000));
  }
  void writeRecord(const std::string& log, int n) {
    platform::EventToWrite e;
    e.logName = log;
    e.sourceName = log == "System" ? "Disk" : "App";
    e.eventId = 2;
    e.strings = {"record", std::to_string(n)};
    ASSERT_EQ(0u, platform::writeEvent(e));
  }
  void writeLine(int n) { testsupport::appendFile(logFile, "line " + std::to_string(n) + "\n"); }

  std::string config(const std::string& extraBlocks = std::string(), bool keep = true) {
    return "DestinationAddress localhost\nDestinationPort " + std::to_string(receiver.port()) +
           "\nDeduplicate 0\n" + (keep ? "KeepPosition True\n" : "") +
           "EventLog System\nDefaultFacility local1\nDefaultSeverity info\n" + extraBlocks + "LogFile " + logFile +
           "\nLogName f\nDefaultSeverity info\n";
  }
  void writeConfig(const std::string& text) { testsupport::writeFile(agentDir + "/QX-sysmsg.cnf", text); }

  // Starts the agent and returns the datagrams up to its startup message
  // (what it reported while opening its sources).
  Lines start() {
    platform::ProcessOptions opts;
    opts.stdoutPath = dir.file("stdout.txt");
    agent = std::make_unique<platform::ChildProcess>();
    EXPECT_TRUE(agent->start({program, "-foreground"}, opts));
    Lines before;
    std::string d;
    while (receiver.receive(&d, 20000)) {
      if (d == kStartup) return before;
      before.push_back(d);
    }
    ADD_FAILURE() << "no startup message";
    return before;
  }
  // Up to n datagrams, each waited for at most 20 s.
  Lines receive(std::size_t n) {
    Lines got;
    std::string d;
    while (got.size() < n && receiver.receive(&d, 20000)) got.push_back(d);
    return got;
  }
  // Stops the agent between two passes: once nothing has come for a while,
  // the pass that sent the last datagram has written its positions.
  Lines stop() {
    Lines rest = receiver.drain(2000);
    agent->kill();
    return rest;
  }
  std::string positionFile() const { return agentDir + "/QX-sysmsg.pos"; }
  Lines programLog() { return testsupport::splitLines(testsupport::readFile(agentDir + "/QX-sysmsg.log")); }

  testsupport::UdpReceiver receiver;
  std::string agentDir;
  std::string program;
  std::string logFile;
  std::unique_ptr<platform::ChildProcess> agent;
};

Lines recordsAndLines(int from, int to) {
  Lines out;
  for (int i = from; i <= to; ++i) out.push_back(recordDatagram(i));
  for (int i = from; i <= to; ++i) out.push_back(lineDatagram(i));
  return out;
}

// What is missing from got and what got has more than once, for the
// failure message.
std::string differences(const Lines& expected, const Lines& got) {
  std::map<std::string, int> count;
  for (const std::string& d : got) ++count[d];
  std::string out;
  for (const std::string& d : expected) {
    if (count[d] == 0) out += " missing " + d.substr(0, d.size() - 1);
  }
  for (const auto& [d, n] : count) {
    if (n > 1) out += " repeated " + d.substr(0, d.size() - 1);
  }
  return out;
}

// The record datagrams first, then the line datagrams, each in arrival order.
Lines sortedBySource(const Lines& got) {
  Lines records, lines, others;
  for (const std::string& d : got) {
    (recordNumberIn(d) >= 0 ? records : lineNumberIn(d) >= 0 ? lines : others).push_back(d);
  }
  records.insert(records.end(), lines.begin(), lines.end());
  records.insert(records.end(), others.begin(), others.end());
  return records;
}

TEST_F(KeepPositionProcess, WhatIsWrittenWhileStoppedArrivesOnceInOrder) {
  writeConfig(config());
  EXPECT_EQ(Lines{}, start());
  writeRecord("System", 1);
  writeLine(1);
  EXPECT_EQ(recordsAndLines(1, 1), sortedBySource(receive(2)));
  EXPECT_EQ(Lines{}, stop());
  agent::KeptPositions kept;
  ASSERT_EQ(agent::PositionFileState::Read, agent::readPositionFile(positionFile(), platform::hostName(), &kept));
  EXPECT_FALSE(platform::fileExists(positionFile() + "_part"));

  for (int i = 2; i <= 501; ++i) {
    writeRecord("System", i);
    writeLine(i);
  }
  EXPECT_EQ(Lines{}, start());
  Lines got = receive(1000);
  Lines extra = stop();
  EXPECT_EQ(recordsAndLines(2, 501), sortedBySource(got)) << differences(recordsAndLines(2, 501), got);
  EXPECT_EQ(Lines{}, extra);
}

// The same setting off: the records and lines of the stop are not sent, as
// always (the file is followed from its tail, the log after its newest).
TEST_F(KeepPositionProcess, WithoutTheSettingTheStopIsNotCaughtUp) {
  writeConfig(config("", false));
  EXPECT_EQ(Lines{}, start());
  EXPECT_EQ(Lines{}, stop());
  for (int i = 1; i <= 3; ++i) {
    writeRecord("System", i);
    writeLine(i);
  }
  EXPECT_EQ(Lines{}, start());
  writeRecord("System", 4);
  writeLine(4);
  EXPECT_EQ(recordsAndLines(4, 4), sortedBySource(receive(2)));
  EXPECT_EQ(Lines{}, stop());
  EXPECT_FALSE(platform::fileExists(positionFile()));
}

// A reload (a handed-over configuration) and a monitor reset (another log
// cleared) while records and lines go on being written: nothing is lost and
// nothing repeated. Without the setting both would lose what was written
// during their waits.
TEST_F(KeepPositionProcess, AReloadAndAResetLoseAndRepeatNothing) {
  const std::string text = config("EventLog Application\nDefaultFacility user\nDefaultSeverity info\n");
  writeConfig(text);
  EXPECT_EQ(Lines{}, start());

  Lines got;
  int written = 0;
  // Writes one record and one line, then takes what arrives until nothing
  // has come for 100 ms, until `done` says so (at most 400 rounds): the
  // writing never runs ahead of the agent by more than a pass.
  auto stream = [&](const std::function<bool()>& done) {
    for (int round = 0; round < 400 && !done(); ++round) {
      ++written;
      writeRecord("System", written);
      writeLine(written);
      for (const std::string& d : receiver.drain(100)) got.push_back(d);
    }
  };
  auto reloaded = [&] {
    Lines log = programLog();
    return std::any_of(log.begin(), log.end(),
                       [](const std::string& l) { return l.find("Configuration file locally modified.") != std::string::npos; });
  };
  auto received = [&](const std::string& d) { return std::find(got.begin(), got.end(), d) != got.end(); };

  testsupport::writeFile(agentDir + "/QX-sysmsg.cnf_new", text);
  stream(reloaded);
  // Some rounds more, so that records are written during the reload's wait
  // and read after it.
  const int atReload = written;
  stream([&] { return written >= atReload + 20 && received(recordDatagram(atReload + 10)); });

  ASSERT_EQ(0u, platform::clearEventLog("Application"));
  const std::string cleared = notice("Application event log was cleared.");
  stream([&] { return received(cleared); });
  // The reset waits over five seconds; records and lines go on meanwhile.
  const int atReset = written;
  stream([&] { return received(recordDatagram(atReset + 5)) && written >= atReset + 60; });
  ASSERT_TRUE(received(cleared)) << ::testing::PrintToString(sortedBySource(got).back());

  // Besides the records and lines: the hand-over's notice and the clear's.
  const Lines notices = {notice("Vormetta Syslog Service reconfigured at local address. Process will now resume "
                                "execution with the new configuration parameters."),
                         cleared};
  Lines rest = receive(static_cast<std::size_t>(2 * written) + notices.size() - got.size());
  got.insert(got.end(), rest.begin(), rest.end());
  Lines extra = stop();
  Lines others;
  std::copy_if(got.begin(), got.end(), std::back_inserter(others),
               [](const std::string& d) { return recordNumberIn(d) < 0 && lineNumberIn(d) < 0; });
  EXPECT_EQ(notices, others);
  got.erase(std::remove_if(got.begin(), got.end(),
                           [](const std::string& d) { return recordNumberIn(d) < 0 && lineNumberIn(d) < 0; }),
            got.end());
  EXPECT_EQ(recordsAndLines(1, written), sortedBySource(got)) << differences(recordsAndLines(1, written), got);
  EXPECT_EQ(Lines{}, extra);
}

// What changed while the agent was stopped so that it cannot go on: one
// notice each, then the rule without the setting (after the newest record,
// from the file's tail), and the following goes on from there.
TEST_F(KeepPositionProcess, ALogClearedAndFilesTruncatedOrReplacedWhileStopped) {
  const std::string shrunk = dir.file("shrunk.log");
  const std::string replaced = dir.file("replaced.log");
  testsupport::writeFile(shrunk, std::string(3000, 's') + "\nkept 1\n");
  testsupport::writeFile(replaced, "kept 1\n");
  writeConfig(config("", true) + "LogFile " + shrunk + "\nLogName s\nDefaultSeverity info\nLogFile " + replaced +
              "\nLogName r\nDefaultSeverity info\n");
  EXPECT_EQ(Lines{}, start());
  EXPECT_EQ(Lines{}, stop());

  platform::clearEventLog("System");
  writeRecord("System", 1);  // after the clear: not sent by the rule
  testsupport::writeFile(shrunk, "short 1\n");
  testsupport::writeFile(replaced + ".new", "kept 1\nnew 1\n");
  ASSERT_TRUE(platform::renameFile(replaced + ".new", replaced));

  EXPECT_EQ((Lines{notice("System event log cannot resume from its kept position: the last record read is no "
                          "longer in the log (cleared, overwritten or another machine's log). Reading goes on after "
                          "its newest record."),
                   notice("s cannot resume from its kept position: the file is shorter than when it was left. "
                          "Reading goes on as at a start."),
                   notice("r cannot resume from its kept position: the file was replaced. Reading goes on as at a "
                          "start.")}),
            start());
  writeRecord("System", 2);
  writeLine(2);
  testsupport::appendFile(shrunk, "short 2\n");
  testsupport::appendFile(replaced, "new 2\n");
  Lines got = receive(4);
  Lines extra = stop();
  std::sort(got.begin(), got.end());
  EXPECT_EQ((Lines{recordDatagram(2), std::string("<14>f line 2") + '\0', std::string("<14>r new 2") + '\0',
                   std::string("<14>s short 2") + '\0'}),
            got);
  EXPECT_EQ(Lines{}, extra);
}

// A position file that is garbage, cut short, or another machine's: said
// once, ignored (the rule without the setting), and replaced by a good one.
TEST_F(KeepPositionProcess, ADamagedOrForeignPositionFileIsReportedOnceAndIgnored) {
  writeConfig(config());
  EXPECT_EQ(Lines{}, start());
  EXPECT_EQ(Lines{}, stop());
  const std::string good = testsupport::readFile(positionFile());
  agent::KeptPositions kept;
  ASSERT_EQ(agent::PositionFileState::Read, agent::parsePositionFileText(good, platform::hostName(), &kept));

  const std::string damaged = "Position file QX-sysmsg.pos is damaged and was ignored; every source starts as "
                              "without kept positions.";
  const std::string foreign = "Position file QX-sysmsg.pos was written on another machine and was ignored; every "
                              "source starts as without kept positions.";
  const struct {
    const char* what;
    std::string content;
    std::string report;
  } cases[] = {
      {"garbage", std::string("\x7f" "ELF\x02\x01 garbage\n\n\t\t%%"), damaged},
      {"cut short", good.substr(0, good.size() - 10), damaged},
      {"another machine", agent::positionFileText(kept, std::string(70, 'm') + ".other"), foreign},
  };
  int n = 0;
  for (const auto& c : cases) {
    testsupport::writeFile(positionFile(), c.content);
    ++n;
    writeRecord("System", n * 10);  // while stopped: not sent, the file is not trusted
    writeLine(n * 10);
    EXPECT_EQ(Lines{notice(c.report)}, start()) << c.what;
    writeRecord("System", n * 10 + 1);
    writeLine(n * 10 + 1);
    EXPECT_EQ(recordsAndLines(n * 10 + 1, n * 10 + 1), sortedBySource(receive(2))) << c.what;
    EXPECT_EQ(Lines{}, stop()) << c.what;
    agent::KeptPositions now;
    EXPECT_EQ(agent::PositionFileState::Read, agent::readPositionFile(positionFile(), platform::hostName(), &now))
        << c.what;
  }
}

// Killed ten times at random moments while it sends what is being written,
// then let run: everything arrives, and every repeat is a record or line the
// killed agent had sent after its last position write, at most one pass of
// records (99 of a log) for each kill. The position file is whole after
// every kill.
TEST_F(KeepPositionProcess, KilledTenTimesWhileSendingItRepeatsAtMostItsLastPass) {
  writeConfig(config());
  std::vector<std::int64_t> lineStart = {0, 7};  // where line k starts; "line 0\n" is there already
  int written = 0;
  auto write = [&](int n) {
    for (int i = 0; i < n; ++i) {
      ++written;
      writeRecord("System", written);
      writeLine(written);
      lineStart.push_back(lineStart.back() + static_cast<std::int64_t>(("line " + std::to_string(written) + "\n").size()));
    }
  };
  std::map<std::string, int> arrivals;
  int unsaved = 0;  // what killed agents had sent beyond their kept positions
  auto count = [&](const Lines& got) {
    for (const std::string& d : got) ++arrivals[d];
  };

  // A clean first run, so that a position file exists before the first kill.
  EXPECT_EQ(Lines{}, start());
  write(1);
  count(receive(2));
  count(stop());

  std::mt19937 random(21);
  for (int kill = 0; kill < 10; ++kill) {
    EXPECT_EQ(Lines{}, start()) << kill;
    write(std::uniform_int_distribution<int>(5, 60)(random));
    const std::size_t before = std::uniform_int_distribution<std::size_t>(0, 40)(random);
    Lines got = receive(before);
    agent->kill();
    Lines late = receiver.drain(300);  // sent before the kill, still on their way
    got.insert(got.end(), late.begin(), late.end());
    count(got);

    agent::KeptPositions kept;
    ASSERT_EQ(agent::PositionFileState::Read, agent::readPositionFile(positionFile(), platform::hostName(), &kept))
        << kill;
    ASSERT_EQ(1u, kept.eventLogs.size());
    ASSERT_EQ(1u, kept.logFiles.size());
    // Record k is number k + 1 (record 0 is number 1).
    const int nextRecord = static_cast<int>(kept.eventLogs[0].nextRecordNumber) - 1;
    const std::int64_t readPosition = kept.logFiles[0].readPosition;
    int recordsBeyond = 0, lastRecord = -1, lastLine = -1;
    for (const std::string& d : got) {
      if (int r = recordNumberIn(d); r >= 0) {
        EXPECT_GT(r, lastRecord) << kill << ": records in order";
        lastRecord = r;
        if (r >= nextRecord) ++recordsBeyond;
      } else if (int l = lineNumberIn(d); l >= 0) {
        EXPECT_GT(l, lastLine) << kill << ": lines in order";
        lastLine = l;
        if (lineStart[static_cast<std::size_t>(l)] >= readPosition) ++unsaved;
      }
    }
    EXPECT_LE(recordsBeyond, 99) << kill;
    unsaved += recordsBeyond;
    write(std::uniform_int_distribution<int>(0, 20)(random));  // while it is down
  }

  // The last run catches up.
  EXPECT_EQ(Lines{}, start());
  auto missing = [&] {
    int n = 0;
    for (int i = 1; i <= written; ++i) n += (arrivals[recordDatagram(i)] == 0) + (arrivals[lineDatagram(i)] == 0);
    return n;
  };
  std::string d;
  while (missing() > 0 && receiver.receive(&d, 20000)) ++arrivals[d];
  count(stop());

  int repeats = 0;
  for (int i = 1; i <= written; ++i) {
    for (const std::string& item : {recordDatagram(i), lineDatagram(i)}) {
      EXPECT_GE(arrivals[item], 1) << item;
      repeats += arrivals[item] > 1 ? arrivals[item] - 1 : 0;
    }
  }
  EXPECT_LE(repeats, unsaved);
  RecordProperty("written", written);
  RecordProperty("repeats", repeats);
  RecordProperty("unsaved", unsaved);
  EXPECT_EQ(static_cast<std::size_t>(2 * written), arrivals.size()) << "nothing but records and lines";
}

}  // namespace
