/*
 * Runs the log file monitor against real files in a temporary directory, with a clock the test
 * sets and a sink that records what is sent. A test writes directives into config, calls build()
 * to turn the LogFile blocks into monitors with their starting positions, changes the files and
 * then makes a poll pass, whose messages it compares. The order matters: complete lines in a file
 * before build() count as old, and what is added later is read. The cases cover line reading,
 * growth and shrinkage, changing paths, wildcard patterns and reports on file times.
 */
#include "agent/logfile/logfile_monitor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "recording_sink.h"
#include "test_support.h"

namespace {

using agent::Directive;
using testsupport::appendFile;
using testsupport::SentMessage;
using testsupport::writeFile;

const char* const kSizeJump =
    "log size increased beyond preset limit. File monitoring will be reset to new size. "
    "(Adjust value of MaxSizeChange in config file to eliminate this message.)";

// n numbered lines "<prefix><i>\n" of exactly `width` bytes each (newline included).
std::string numberedLines(int n, const std::string& prefix = "line", std::size_t width = 10) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    std::string l = prefix + std::to_string(i);
    // Pads with dots, or cuts, to width - 1 so that the newline fills the last byte: line0 becomes
    // "line0....". The fixed width makes offsets easy to work out, as 600 lines are 6000 bytes.
    l.resize(width - 1, '.');
    out += l + "\n";
  }
  return out;
}

class LogFileMonitorTest : public testsupport::TempDirTest {
 protected:
  // Adds a LogFile block with its other directives.
  void block(const std::string& pattern, const std::vector<Directive>& more = {}) {
    // The LogFile entry must go in first, because the directives after it belong to it until the
    // next LogFile.
    config.directives.push_back({"LogFile", pattern});
    config.directives.insert(config.directives.end(), more.begin(), more.end());
  }
  // Takes the texts out of the sink, so a later call returns only what its own pass sent. Tests
  // that also check facility or severity call pollPass() themselves and must clear sink.sent
  // before the next comparison.
  std::vector<std::string> pollTexts() {
    table.pollPass();
    return sink.takeTexts();
  }

  agent::AgentConfig config;
  testsupport::RecordingSink sink;
  testsupport::FakeClock clock;
  // Must stay behind the other three members: C++ builds members in the order of declaration, and
  // the table is given all of them. It works on the fixture's own config, so build() sees
  // directives added after this point.
  agent::LogFileMonitorTable table{config, sink, clock};
};

TEST_F(LogFileMonitorTest, BuildingTheTable) {
  config.directives = {{"LogName", "orphan"}, {"DefaultSeverity", "alert"}};  // before any LogFile
  block("first.log", {{"logname", std::string(60, 'n')},
                      {"MaxSizeChange", "300"},
                      {"LogStatChange", "Access"},
                      {"Formatter", "csv"},
                      {"DefaultFacility", "local4"},
                      {"DefaultSeverity", "auto"},
                      {"Encoding", "UTF-8"},
                      {"UseSeverity", "error"}});
  // Sixteen more blocks make seventeen in all, one more than the table takes. Each of these is two
  // directives long, so size() - 2 is the index of the last block's LogFile entry.
  for (int i = 1; i < 17; ++i) block("f" + std::to_string(i) + ".log", {{"LogName", "n" + std::to_string(i)}});
  const std::size_t seventeenth = config.directives.size() - 2;

  table.build();
  const auto& ms = table.monitors();
  ASSERT_EQ(ms.size(), 16u);
  EXPECT_EQ(ms[0].pattern, "first.log");
  EXPECT_EQ(ms[0].currentPath, "first.log");
  // Names are cut to 48 characters; the directive gave 60.
  EXPECT_EQ(ms[0].name, std::string(48, 'n'));
  EXPECT_EQ(ms[0].sizeChangeLimit, 300);
  EXPECT_EQ(ms[0].statMode, agent::StatMode::Access);
  EXPECT_EQ(ms[0].formatter, "csv");
  EXPECT_EQ(ms[0].defaultFacility, "local4");
  EXPECT_EQ(ms[0].defaultSeverity, "auto");
  EXPECT_EQ(ms[0].encoding, "UTF-8");
  EXPECT_EQ(ms[0].block, 2u);
  EXPECT_EQ(ms[15].pattern, "f15.log");
  EXPECT_EQ(ms[15].name, "n15");
  EXPECT_LT(ms[15].block, seventeenth);
  // The defaults.
  EXPECT_EQ(ms[1].defaultFacility, "user");
  EXPECT_EQ(ms[1].defaultSeverity, "disabled");
  EXPECT_EQ(ms[1].encoding, "default");
  EXPECT_EQ(ms[1].formatter, "none");
  EXPECT_EQ(ms[1].statMode, agent::StatMode::Off);
  EXPECT_EQ(ms[1].sizeChangeLimit, 10000);
  EXPECT_TRUE(sink.sent.empty());

  // A rebuild starts from an empty table.
  config.directives.resize(2 + 9);  // the first block only
  table.build();
  EXPECT_EQ(table.monitors().size(), 1u);
}

// Values are compared by their beginning and without regard to case: DIS turns the mode off and
// ACCtime selects access. The other values tried here select modification, whereas a block without
// the directive stays off.
TEST_F(LogFileMonitorTest, StatModeValues) {
  const struct {
    const char* value;
    agent::StatMode mode;
  } cases[] = {{"disabled", agent::StatMode::Off}, {"DIS", agent::StatMode::Off},
               {"access", agent::StatMode::Access}, {"ACCtime", agent::StatMode::Access},
               {"modify", agent::StatMode::Modification}, {"on", agent::StatMode::Modification},
               {"", agent::StatMode::Modification}};
  for (const auto& c : cases) {
    config.directives.clear();
    block("x.log", {{"LogStatChange", c.value}});
    table.build();
    EXPECT_EQ(table.monitors()[0].statMode, c.mode) << c.value;
  }
}

// The start is the byte after the last newline, looked for only in the last 5000 bytes. In "x\n"
// plus 5000 y the newline is at offset 1 and the search begins at 2, so the end, 5002, is taken;
// with 4999 y the search begins at 1 and finds it, giving 2.
TEST_F(LogFileMonitorTest, TailStart) {
  const std::string f = dir.file("t.log");
  const struct {
    std::string content;
    std::int64_t start;
  } cases[] = {
      {"", 0},
      {"no newline", 0},
      {"a\nbc", 2},
      {"a\r\nb\r\n", 6},
      {numberedLines(600), 6000},                       // the last 5000 bytes end with a newline
      {numberedLines(600) + "tail", 6000},
      {"x\n" + std::string(5000, 'y'), 5002},           // no newline in the last 5000 bytes: the end
      {"x\n" + std::string(4999, 'y'), 2},
      {std::string(6000, 'z'), 6000},                   // never from the first byte of a long file
      {std::string(5001, 'z'), 5001},
      {std::string(5000, 'z'), 0},                      // a short file without newline: from its start
  };
  for (const auto& c : cases) {
    writeFile(f, c.content);
    EXPECT_EQ(agent::tailStart(f), c.start) << c.content.substr(0, 20);
  }
  // A missing file and a directory both give 0 instead of an error.
  EXPECT_EQ(agent::tailStart(dir.file("none.log")), 0);
  EXPECT_EQ(agent::tailStart(dir.path()), 0);
}

TEST_F(LogFileMonitorTest, FollowsFromTheTailAfterStartUp) {
  const std::string f = dir.file("app.log");
  writeFile(f, numberedLines(100) + "partial");
  block(f, {{"LogName", "app"}, {"DefaultSeverity", "info"}});
  table.build();
  // The position stays at the start of the unfinished line while the size counts it: 100 lines of
  // 10 bytes, then the 7 bytes of "partial". That gap is why the first message below is the whole
  // line and not just its new end.
  EXPECT_EQ(table.monitors()[0].readPosition, 1000);
  EXPECT_EQ(table.monitors()[0].lastSize, 1007);
  EXPECT_TRUE(pollTexts().empty());  // nothing changed, nothing sent
  appendFile(f, " done\nnext\n");
  EXPECT_EQ(pollTexts(), (std::vector<std::string>{"app partial done", "app next"}));
  EXPECT_EQ(sink.sent.size(), 0u);
}

TEST_F(LogFileMonitorTest, FileCreatedAfterStart) {
  const struct {
    std::size_t lines;
    std::vector<std::string> expected;
    std::int64_t readPosition;
  } cases[] = {
      {30, {}, 300},                                      // read whole: 30 lines
      {1001, {std::string("app ") + kSizeJump}, 10010},  // 10010 bytes: over the limit, tail start
  };
  for (const auto& c : cases) {
    config.directives.clear();
    const std::string f = dir.file("new" + std::to_string(c.lines) + ".log");
    block(f, {{"LogName", "app"}, {"DefaultSeverity", "info"}});
    // Built while the file is missing, so the whole new file counts as growth: 300 bytes are under
    // the default limit of 10000, 10010 bytes are over it.
    table.build();
    EXPECT_TRUE(pollTexts().empty());
    writeFile(f, numberedLines(static_cast<int>(c.lines)));
    std::vector<std::string> texts = pollTexts();
    if (c.expected.empty()) {
      ASSERT_EQ(texts.size(), c.lines);
      EXPECT_EQ(texts.front(), "app line0....");
      EXPECT_EQ(texts.back(), "app line29...");
    } else {
      EXPECT_EQ(texts, c.expected);
    }
    EXPECT_EQ(table.monitors()[0].readPosition, c.readPosition);
    appendFile(f, "more\n");
    EXPECT_EQ(pollTexts(), std::vector<std::string>{"app more"});
  }
}

// The limit itself is still allowed: a growth of 100 is read as usual, while 101 skips the new
// text and sends the size message in its place.
TEST_F(LogFileMonitorTest, GrowthAgainstTheSizeChangeLimit) {
  const struct {
    std::size_t growth;
    bool jump;
  } cases[] = {{100, false}, {101, true}};
  for (const auto& c : cases) {
    config.directives.clear();
    const std::string f = dir.file("g" + std::to_string(c.growth) + ".log");
    writeFile(f, "start\n");
    block(f, {{"MaxSizeChange", "100"}, {"DefaultSeverity", "info"}});
    table.build();
    std::string added = std::string(c.growth - 1, 'z') + "\n";
    appendFile(f, added);
    std::vector<std::string> texts = pollTexts();
    if (c.jump) {
      EXPECT_EQ(texts, std::vector<std::string>{std::string("Monitored ") + kSizeJump});
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{std::string(c.growth - 1, 'z')});
    }
    EXPECT_EQ(table.monitors()[0].readPosition, static_cast<std::int64_t>(6 + c.growth));
  }
}

// The old file has 5000 bytes, and the new size picks one of three outcomes. At 0 the file was
// cleared; at 1999 it is read again from its first line; at 2000 only the report is sent and
// following goes on from the tail.
TEST_F(LogFileMonitorTest, ShrinkingFiles) {
  const struct {
    const char* name;
    std::size_t newSize;
    std::string report;
    std::size_t linesReRead;
  } cases[] = {
      {"app", 0, "app Log was cleared", 0},
      {"", 0, "Monitored log was cleared", 0},
      {"app", 1999, "app Log was overwritten", 199},  // 1999 bytes: 199 whole lines and a partial one
      {"", 1999, "Monitored log was overwritten", 199},
      {"app", 2000, "app Log was overwritten or was restarted", 0},
      {"", 2000, "Monitored log was overwritten or restarted", 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    config.directives.clear();
    const std::string f = dir.file("s" + std::to_string(n++) + ".log");
    writeFile(f, numberedLines(500, "old"));
    std::vector<Directive> more = {{"DefaultSeverity", "info"}};
    if (*c.name) more.push_back({"LogName", c.name});
    block(f, more);
    table.build();
    writeFile(f, numberedLines(200).substr(0, c.newSize));
    table.pollPass();
    // The report comes first, then the lines read again. It carries internal and notice although
    // the block's default severity is info.
    ASSERT_EQ(sink.sent.size(), 1 + c.linesReRead) << c.report;
    EXPECT_EQ(sink.sent[0], (SentMessage{"internal", "notice", c.report}));
    if (c.linesReRead) {
      EXPECT_EQ(sink.sent[1].text, std::string(*c.name ? "app " : "") + "line0....");
    }
    sink.sent.clear();
    // 1999 bytes hold 199 whole lines, so the position stops at 1990, before the 9 bytes of the
    // unfinished one.
    const std::int64_t expectedPosition = c.newSize == 2000 ? 2000 : c.newSize == 1999 ? 1990 : 0;
    EXPECT_EQ(table.monitors()[0].readPosition, expectedPosition) << c.report;
    EXPECT_EQ(table.monitors()[0].lastSize, static_cast<std::int64_t>(c.newSize));
  }
}

TEST_F(LogFileMonitorTest, LastLineWithoutNewlineIsSentOnceWhenComplete) {
  const std::string f = dir.file("p.log");
  writeFile(f, "");
  block(f, {{"DefaultSeverity", "info"}});
  table.build();
  appendFile(f, "one\ntw");
  EXPECT_EQ(pollTexts(), std::vector<std::string>{"one"});
  // The position does not pass an unfinished line, so the next pass takes it up again from its
  // first byte. A second piece without a newline therefore sends nothing and loses nothing.
  appendFile(f, "o and");
  EXPECT_TRUE(pollTexts().empty());
  appendFile(f, " more\r\n");
  EXPECT_EQ(pollTexts(), std::vector<std::string>{"two and more"});
  appendFile(f, "three\n");
  EXPECT_EQ(pollTexts(), std::vector<std::string>{"three"});
}

TEST_F(LogFileMonitorTest, LineContent) {
  const std::string f = dir.file("c.log");
  writeFile(f, "");
  block(f, {{"DefaultSeverity", "info"}});
  table.build();
  // The four white space characters become one blank before the cut, so 500 a and 1 blank leave
  // room for 521 b, 1022 in all.
  const std::string longLine = std::string(500, 'a') + " \t  " + std::string(5500, 'b');
  // The string with the zero byte needs an explicit length, 15 with its newline, because a plain
  // literal would end at that byte. The zero, 0xff and 0x1a bytes reach the message unchanged.
  const struct {
    std::string written;
    std::vector<std::string> sent;
  } cases[] = {
      {"\n\r\n\n", {}},                                   // empty lines send nothing
      {"  \t \n", {" "}},                                 // white space alone is one blank
      {"a\rb\r\r\n", {"a b "}},  // only the carriage return before the newline goes; the others are white space
      {std::string("nul\0byte\xff\x1a end\n", 15), {std::string("nul\0byte\xff\x1a end", 14)}},
      {longLine + "\n", {std::string(500, 'a') + " " + std::string(521, 'b')}},  // cut to 1022 after clean-up
  };
  for (const auto& c : cases) {
    appendFile(f, c.written);
    EXPECT_EQ(pollTexts(), c.sent) << c.written.substr(0, 20);
  }
}

TEST_F(LogFileMonitorTest, HugeLineWithoutNewline) {
  const std::string f = dir.file("h.log");
  writeFile(f, "");
  // The limit is raised above the 900000 bytes added per pass; with the default of 10000 the first
  // chunk would be skipped as a size jump.
  block(f, {{"DefaultSeverity", "info"}, {"MaxSizeChange", "1000000"}});
  table.build();
  const std::string chunk(900000, 'q');
  for (int i = 0; i < 4; ++i) {
    appendFile(f, chunk);
    EXPECT_TRUE(pollTexts().empty());
    EXPECT_EQ(table.monitors()[0].readPosition, 0);
  }
  appendFile(f, "\nafter\n");
  EXPECT_EQ(pollTexts(), (std::vector<std::string>{std::string(1022, 'q'), "after"}));
}

// With the default auto, the words of the line give the severity unless a rule does: panic makes
// it critical, and the disabled rule for noise wins over panic and stops the line. The facility
// has its own rule, so login changes it to security without touching the severity.
TEST_F(LogFileMonitorTest, RulesSeverityAndEncodingOfLines) {
  const std::string f = dir.file("r.log");
  writeFile(f, "");
  block(f, {{"LogName", "web"},
            {"DefaultFacility", "local2"},
            {"DefaultSeverity", "auto"},
            {"Encoding", "UTF-8"},
            {"UseSeverity", "disabled"}, {"MatchKeyWord", "noise"},
            {"UseSeverity", "critical"}, {"MatchKeyWord", "panic"},
            {"UseFacility", "security"}, {"MatchKeyWord", "login"}});
  const struct {
    bool unicode;
    const char* line;
    SentMessage sent;  // empty text: nothing sent
  } cases[] = {
      {false, "Service start failed", {"local2", "error", "web Service start failed"}},
      {false, "all fine", {"local2", "info", "web all fine"}},
      {false, "panic  on login", {"security", "critical", "web panic on login"}},
      {false, "noise panic", {"", "", ""}},
      {true, "caution: disk low", {"local2", "alert", "cs://UTF-8 web caution: disk low"}},
  };
  for (const auto& c : cases) {
    config.settings.unicode = c.unicode;
    // Building again sets the start past the lines of earlier cases, so each pass sees one new
    // line.
    table.build();
    appendFile(f, std::string(c.line) + "\n");
    table.pollPass();
    if (c.sent.text.empty()) {
      EXPECT_TRUE(sink.sent.empty()) << c.line;
    } else {
      EXPECT_EQ(sink.sent, std::vector<SentMessage>{c.sent}) << c.line;
    }
    sink.sent.clear();
  }
}

TEST_F(LogFileMonitorTest, UnicodeFormsWithoutNameAndDefaultEncoding) {
  const std::string f = dir.file("u.log");
  writeFile(f, "");
  config.settings.unicode = true;
  const struct {
    std::vector<Directive> directives;
    const char* sent;
  } cases[] = {
      {{{"Encoding", "cp1252"}}, "cs://cp1252 x\vy"},  // Unicode mode: a vertical tab is no white space
      {{{"Encoding", "DEFAULT"}}, "x\vy"},
      {{{"Encoding", ""}}, "x\vy"},
      {{{"Encoding", "cp1252"}, {"LogName", "n"}}, "cs://cp1252 n x\vy"},
  };
  for (const auto& c : cases) {
    config.directives.clear();
    std::vector<Directive> more = c.directives;
    more.push_back({"DefaultSeverity", "info"});
    block(f, more);
    table.build();
    appendFile(f, "x\vy\n");
    EXPECT_EQ(pollTexts(), std::vector<std::string>{c.sent});
  }
}

TEST_F(LogFileMonitorTest, DatedPatternChangesPathAtMidnight) {
  clock.set(testsupport::utcSeconds(2011, 3, 14, 23, 59, 59));
  const std::string today = dir.file("app20110314.log");
  const std::string tomorrow = dir.file("app20110315.log");
  writeFile(today, numberedLines(3));
  block(dir.file("app%Y%m%d.log"), {{"LogName", "app"}, {"DefaultSeverity", "info"}});
  table.build();
  EXPECT_EQ(table.monitors()[0].currentPath, today);
  appendFile(today, "last of the day\n");
  EXPECT_EQ(pollTexts(), std::vector<std::string>{"app last of the day"});

  // One second crosses midnight, so the dated pattern now gives 20110315 and the next pass has to
  // change files.
  clock.advance(1);
  writeFile(tomorrow, numberedLines(2, "new"));
  platform::FileStatus st;
  ASSERT_TRUE(platform::fileStatus(tomorrow, &st));
  // Only a new file with equal times is read from its first line; with differing times it would be
  // followed from its tail, and the two lines expected below would not come.
  if (st.modifyTime != st.creationTime) GTEST_SKIP() << "file system gave a new file differing times";
  EXPECT_EQ(pollTexts(), (std::vector<std::string>{"app New log monitor path - " + tomorrow + " ", "app new0.....",
                                                   "app new1....."}));
  EXPECT_EQ(table.monitors()[0].currentPath, tomorrow);
  EXPECT_TRUE(pollTexts().empty());
}

TEST_F(LogFileMonitorTest, NewPathWithoutFileYet) {
  clock.set(testsupport::utcSeconds(2011, 3, 14, 23, 59, 59));
  writeFile(dir.file("d20110314.log"), "x\n");
  block(dir.file("d%Y%m%d.log"), {{"DefaultSeverity", "info"}});
  table.build();
  clock.advance(1);
  // The change of path is reported even though nothing exists there yet, and only once. Without a
  // LogName the text begins with the blank that would follow the name.
  EXPECT_EQ(pollTexts(), std::vector<std::string>{" New log monitor path - " + dir.file("d20110315.log") + " "});
  EXPECT_TRUE(pollTexts().empty());
  writeFile(dir.file("d20110315.log"), "first\n");
  EXPECT_EQ(pollTexts(), std::vector<std::string>{"first"});
}

// Runs in the temporary directory so that patterns can be relative. The current directory belongs
// to the whole process, so TearDown() must put the old one back, or relative paths in later tests
// would point elsewhere.
class CurrentDirectoryTest : public LogFileMonitorTest {
 protected:
  void SetUp() override {
    before = platform::currentDirectory();
    ASSERT_TRUE(platform::setCurrentDirectory(dir.path()));
  }
  void TearDown() override { platform::setCurrentDirectory(before); }
  std::string before;
};

TEST_F(CurrentDirectoryTest, WildcardPatternFollowsTheNewestFile) {
  ASSERT_TRUE(platform::makeDirectory("logs"));
  ASSERT_TRUE(platform::makeDirectory("logs/newest.log"));  // a folder is passed over
  writeFile("logs/a.log", numberedLines(5, "a"));
  writeFile("logs/b.log", numberedLines(5, "b"));
  writeFile("logs/c.txt", "c\n");
  // setFileTimes takes the access time, then the modification time, and the latter decides which
  // file is newest. b.log is 100 seconds ahead of a.log; c.txt is newer still but does not match
  // the pattern.
  ASSERT_TRUE(platform::setFileTimes("logs/a.log", 1300000000, 1300000000));
  ASSERT_TRUE(platform::setFileTimes("logs/b.log", 1300000000, 1300000100));
  ASSERT_TRUE(platform::setFileTimes("logs/c.txt", 1300000000, 1300000900));
  ASSERT_TRUE(platform::setFileTimes("logs/newest.log", 1300000000, 1300000900));
  block("logs\\*.log", {{"LogName", "w"}, {"DefaultSeverity", "info"}});
  table.build();
  EXPECT_EQ(table.monitors()[0].currentPath, "logs/b.log");
  EXPECT_EQ(table.monitors()[0].readPosition, 50);

  appendFile("logs/a.log", "fresh\n");
  // Set after the append, which changes the modification time itself; 200 now puts a.log ahead of
  // b.log at 100.
  ASSERT_TRUE(platform::setFileTimes("logs/a.log", 1300000000, 1300000200));
  // A new file whose modification time differs from its creation time is
  // followed from its tail start; one with equal times (Wine may report the
  // modification time as creation time) is read from its first line.
  platform::FileStatus st;
  ASSERT_TRUE(platform::fileStatus("logs/a.log", &st));
  std::vector<std::string> expected = {"w New log monitor path - logs/a.log "};
  if (st.modifyTime == st.creationTime) {
    for (int i = 0; i < 5; ++i) expected.push_back("w a" + std::to_string(i) + ".......");
    expected.push_back("w fresh");
  }
  EXPECT_EQ(pollTexts(), expected);
  appendFile("logs/a.log", "fresher\n");
  ASSERT_TRUE(platform::setFileTimes("logs/a.log", 1300000000, 1300000300));
  EXPECT_EQ(pollTexts(), std::vector<std::string>{"w fresher"});
}

TEST_F(CurrentDirectoryTest, WildcardOverManyFilesAndNoMatch) {
  ASSERT_TRUE(platform::makeDirectory("many"));
  for (int i = 0; i < 400; ++i) {
    std::string name = "many/f" + std::to_string(i) + ".log";
    writeFile(name, "x\n");
    // File 237 alone gets 500 and the others get 0 to 99, so there is a single newest file among
    // the 400.
    ASSERT_TRUE(platform::setFileTimes(name, 1300000000, 1300000000 + (i == 237 ? 500 : i % 100)));
  }
  block("many/*.log");
  block("many/*.none");
  table.build();
  EXPECT_EQ(table.monitors()[0].currentPath, "many/f237.log");
  EXPECT_EQ(table.monitors()[1].currentPath, "many/*.none");  // nothing matches: the text itself
  EXPECT_TRUE(pollTexts().empty());
}

TEST_F(LogFileMonitorTest, StatModeReportsInsteadOfLines) {
  const std::string f = dir.file("s.log");
  writeFile(f, "x\n");
  ASSERT_TRUE(platform::setFileTimes(f, 1300000000, 1300000000));
  block(f, {{"LogName", "cfg"}, {"LogStatChange", "modify"}, {"DefaultSeverity", "warning"}});
  table.build();
  appendFile(f, "changed\n");
  // The table took the time 1300000000 at build(), and the difference from it triggers the report.
  // The added line itself is not sent in this mode.
  ASSERT_TRUE(platform::setFileTimes(f, 1300000000, 1300000010));
  table.pollPass();
  EXPECT_EQ(sink.sent, (std::vector<SentMessage>{{"user", "warning", "cfg - file object modified"}}));
  sink.sent.clear();
  ASSERT_TRUE(platform::setFileTimes(f, 1300000050, 1300000010));  // access only: no report in this mode
  EXPECT_TRUE(pollTexts().empty());

  ASSERT_TRUE(platform::removeFile(f));
  EXPECT_EQ(pollTexts(), std::vector<std::string>{"cfg - file object not found."});
  EXPECT_TRUE(pollTexts().empty());  // once: the last times are cleared
}

TEST_F(LogFileMonitorTest, StatModeAccessWithoutName) {
  const std::string f = dir.file("a.log");
  writeFile(f, "x\n");
  ASSERT_TRUE(platform::setFileTimes(f, 1300000000, 1300000000));
  block(f, {{"LogStatChange", "access"}, {"DefaultSeverity", "notice"}});
  table.build();
  // Only the access time moves here, and in access mode that alone is enough for a report. Without
  // a LogName the report has a wording of its own, not just a missing prefix.
  ASSERT_TRUE(platform::setFileTimes(f, 1300000020, 1300000000));
  EXPECT_EQ(pollTexts(), std::vector<std::string>{"Monitored file object was accessed"});
  ASSERT_TRUE(platform::setFileTimes(f, 1300000020, 1300000040));  // modified only
  EXPECT_TRUE(pollTexts().empty());
  ASSERT_TRUE(platform::removeFile(f));
  EXPECT_EQ(pollTexts(), std::vector<std::string>{"Monitored file not found"});
}

TEST_F(LogFileMonitorTest, StatModeFileAbsentAtStartIsReadWhenFound) {
  const std::string f = dir.file("later.log");
  block(f, {{"LogName", "l"}, {"LogStatChange", "mod"}, {"DefaultSeverity", "info"}});
  table.build();
  EXPECT_TRUE(pollTexts().empty());  // no not-found report: never seen
  writeFile(f, "one\ntwo\n");
  ASSERT_TRUE(platform::setFileTimes(f, 1300000000, 1300000000));
  // At the first sight of the file there are no earlier times to compare, so its lines are sent
  // like those of a plain log file. Later a changed time is reported instead, and "three" is not
  // sent.
  EXPECT_EQ(pollTexts(), (std::vector<std::string>{"l one", "l two"}));
  appendFile(f, "three\n");
  ASSERT_TRUE(platform::setFileTimes(f, 1300000000, 1300000005));
  EXPECT_EQ(pollTexts(), std::vector<std::string>{"l - file object modified"});
}

// The reports take the block's default severity, and disabled drops both kinds, the change and the
// missing file.
TEST_F(LogFileMonitorTest, StatReportsWithDisabledSeverityAreNotSent) {
  const std::string f = dir.file("q.log");
  writeFile(f, "x\n");
  ASSERT_TRUE(platform::setFileTimes(f, 1300000000, 1300000000));
  block(f, {{"LogStatChange", "mod"}});  // default severity "disabled"
  table.build();
  ASSERT_TRUE(platform::setFileTimes(f, 1300000000, 1300000010));
  EXPECT_TRUE(pollTexts().empty());
  ASSERT_TRUE(platform::removeFile(f));
  EXPECT_TRUE(pollTexts().empty());
}

TEST_F(LogFileMonitorTest, MissingFileKeepsItsReadPosition) {
  const std::string f = dir.file("m.log"), away = dir.file("m.away");
  writeFile(f, "first\n");
  block(f, {{"DefaultSeverity", "info"}});
  table.build();
  ASSERT_TRUE(platform::renameFile(f, away));
  EXPECT_TRUE(pollTexts().empty());  // silent without stat mode
  // The size falls to 0 but the position is kept at 6, the end of "first\n", so that a file which
  // is only away for a while is not read twice.
  EXPECT_EQ(table.monitors()[0].lastSize, 0);
  EXPECT_EQ(table.monitors()[0].readPosition, 6);
  appendFile(away, "second\n");
  ASSERT_TRUE(platform::renameFile(away, f));  // the same file back: read from the kept position
  // Wine reports the status change time as the creation time, and a rename
  // changes it once the clock has passed a second: by the creation time the
  // file is then another one, read from its first line.
  platform::FileStatus after;
  ASSERT_TRUE(platform::fileStatus(f, &after));
  std::vector<std::string> expected = {"second"};
  if (after.creationTime != table.monitors()[0].missingCreationTime) {
    expected = {" New log monitor path - " + f + " ", "first", "second"};
  }
  EXPECT_EQ(pollTexts(), expected);
}

TEST_F(LogFileMonitorTest, FileBackShorterThanTheKeptPositionIsAnotherFile) {
  const std::string f = dir.file("r.log");
  writeFile(f, numberedLines(5));
  block(f, {{"LogName", "r"}, {"DefaultSeverity", "info"}});
  table.build();
  ASSERT_TRUE(platform::renameFile(f, dir.file("r.log.1")));
  EXPECT_TRUE(pollTexts().empty());
  writeFile(f, "new\n");  // shorter than the 50 bytes followed: never read from there
  // Size is a further sign of another file: 4 bytes cannot reach the kept position 50, so reading
  // starts at 0 even if the creation time agrees. The message is the one for a new path, not the
  // one for an overwritten log.
  EXPECT_EQ(pollTexts(), (std::vector<std::string>{"r New log monitor path - " + f + " ", "r new"}));
  appendFile(f, "next\n");
  EXPECT_EQ(pollTexts(), std::vector<std::string>{"r next"});
}

TEST_F(LogFileMonitorTest, SwitchReadsTheOldFilesLastLinesFirst) {
  clock.set(testsupport::utcSeconds(2011, 3, 14, 23, 59, 58));
  const std::string today = dir.file("app20110314.log");
  writeFile(today, numberedLines(3));
  block(dir.file("app%Y%m%d.log"), {{"LogName", "app"}, {"DefaultSeverity", "info"}});
  table.build();
  EXPECT_TRUE(pollTexts().empty());
  appendFile(today, "in the last second\npartial");
  // Two seconds lead to midnight, so the path changes in the same pass in which the old file still
  // has an unread line. That line has to be read before the monitor moves on to the new path.
  clock.advance(2);
  EXPECT_EQ(pollTexts(), (std::vector<std::string>{
                             "app in the last second",  // the incomplete line stays behind with the old file
                             "app New log monitor path - " + dir.file("app20110315.log") + " "}));
}

TEST_F(LogFileMonitorTest, DirectoryInPlaceOfAFile) {
  const std::string d = dir.file("isdir.log");
  ASSERT_TRUE(platform::makeDirectory(d));
  block(d, {{"DefaultSeverity", "info"}});
  table.build();
  // Even with a file inside it, the directory counts as having no content: nothing is sent and its
  // size stays 0.
  writeFile(dir.file("isdir.log/inner"), "x\n");
  EXPECT_TRUE(pollTexts().empty());
  EXPECT_EQ(table.monitors()[0].lastSize, 0);
}

TEST_F(LogFileMonitorTest, PositionsBeyondTwoGigabytes) {
  // A sparse file costs no disk space.
  const std::string f = dir.file("big.log");
  writeFile(f, "");
  // This is 3221225472, more than a signed 32-bit number can hold. The operand is made 64 bits
  // wide first, because the shift would overflow a 32-bit int.
  const std::int64_t size = std::int64_t{3} << 30;
  std::error_code ec;
  std::filesystem::resize_file(f, static_cast<std::uintmax_t>(size), ec);
  if (ec) GTEST_SKIP() << "no sparse file here: " << ec.message();
  appendFile(f, "\nhead\n");  // offsets past 2^31 and 2^32 - 1 would wrap in 32 bits
  block(f, {{"DefaultSeverity", "info"}});
  table.build();
  // "\nhead\n" adds 6 bytes and ends with a newline, so size and position agree; the 9 bytes of
  // "big line\n" then bring the position to 15 past the sparse part.
  EXPECT_EQ(table.monitors()[0].lastSize, size + 6);
  EXPECT_EQ(table.monitors()[0].readPosition, size + 6);
  appendFile(f, "big line\n");
  EXPECT_EQ(pollTexts(), std::vector<std::string>{"big line"});
  EXPECT_EQ(table.monitors()[0].readPosition, size + 15);
}

}  // namespace
