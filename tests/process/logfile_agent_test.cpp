// The log file monitor inside the agent: built at start-up, polled in the
// main-loop pass, rebuilt at the configuration reload; and the real
// QX-sysmsg following a file in the foreground.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/agent.h"
#include "agent/parts.h"
#include "agent_process.h"
#include "platform/files.h"
#include "platform/process.h"
#include "recording_console.h"
#include "test_support.h"

namespace {

using testsupport::appendFile;
using testsupport::writeFile;
using Texts = std::vector<std::string>;

class LogFileAgentTest : public testsupport::TempDirTest {
 protected:
  LogFileAgentTest() : agent(agent::agentFiles(dir.file("QX-sysmsg")), clock, console) {
    agent::installAgentParts(agent);
  }
  void writeConfig(const std::string& blocks) {
    writeFile(agent.files().configFile, "DestinationAddress localhost\nDestinationPort " +
                                            std::to_string(receiver.port()) + "\nDeduplicate 0\n" + blocks);
  }
  Texts passTexts() {
    agent.pass(agent::Agent::PassOrder::Service);
    return testsupport::datagramTexts(receiver.drain(200));
  }

  testsupport::UdpReceiver receiver;
  testsupport::FakeClock clock;
  testsupport::RecordingConsole console;
  agent::Agent agent;
};

TEST_F(LogFileAgentTest, PassAndReload) {
  const std::string a = dir.file("a.log"), b = dir.file("b.log");
  writeFile(a, "old a\n");
  writeFile(b, "old b\n");
  writeConfig("LogFile " + a + "\nLogName a\nDefaultSeverity auto\nDefaultFacility local2\n");
  ASSERT_TRUE(agent.startUp());
  EXPECT_TRUE(passTexts().empty());  // followed from the tail: nothing old is sent
  appendFile(a, "Service start failed\n");
  appendFile(b, "not followed yet\n");
  EXPECT_EQ(passTexts(), Texts{"<147>a Service start failed"});  // local2 (18) * 8 + error (3)

  // The reload drops a's block and follows b from its tail start.
  writeConfig("LogFile " + b + "\nLogName b\nDefaultSeverity notice\n");
  agent.reloadConfiguration();
  appendFile(a, "a after reload\n");
  appendFile(b, "b after reload\n");
  EXPECT_EQ(passTexts(), Texts{"<13>b b after reload"});
}

TEST_F(LogFileAgentTest, ForegroundAgentFollowsAFile) {
  const std::string program = testsupport::copyProgram("QX-sysmsg", dir.path());
  const std::string log = dir.file("app.log");
  writeFile(log, "before the start\n");
  writeConfig("LogFile " + log +
              "\nLogName app\nDefaultFacility local2\nDefaultSeverity auto\n"
              "UseSeverity disabled\nMatchKeyWord noise\n"
              "UseSeverity critical\nMatchKeyWord panic\n"
              "UseFacility security\nMatchKeyWord login\n");

  platform::ChildProcess child;
  std::string datagram;
  ASSERT_TRUE(testsupport::startForegroundAgent(child, program, dir.file("stdout.txt"), receiver, &datagram));
  EXPECT_EQ(datagram, testsupport::kForegroundStartupDatagram);

  appendFile(log, "Service start failed\nnoise to drop\nkernel panic\nlogin ok\n");
  Texts got;
  for (int i = 0; i < 3 && receiver.receive(&datagram, 20000); ++i) got.push_back(datagram);
  child.kill();
  EXPECT_EQ(testsupport::datagramTexts(got), (Texts{"<147>app Service start failed",  // local2, error from the word table
                                     "<146>app kernel panic",          // local2, critical by rule
                                     "<38>app login ok"}));            // security, info
}


// The real QX-sysmsg following rotated and switched files. The first and
// the last monitor follow marker files. settle() appends a line to the first
// one and, once it arrives, to the last one: the pass that read the first
// marker visited every other monitor after the changes made before, and
// the last marker arrives only when that pass is through (or later). Two
// settle() calls in a row span at least one 1000 ms pause between passes.
class RotationProcessTest : public LogFileAgentTest {
 protected:
  void start(const std::string& blocks) {
    writeFile(dir.file("first.txt"), "");
    writeFile(dir.file("last.txt"), "");
    writeConfig("LogFile " + dir.file("first.txt") + "\nLogName m1\nDefaultSeverity info\n" + blocks + "LogFile " +
                dir.file("last.txt") + "\nLogName m2\nDefaultSeverity info\n");
    std::string datagram;
    ASSERT_TRUE(testsupport::startForegroundAgent(child, testsupport::copyProgram("QX-sysmsg", dir.path()),
                                                  dir.file("stdout.txt"), receiver, &datagram));
    ASSERT_EQ(datagram, testsupport::kForegroundStartupDatagram);
  }
  // What the agent sent for the changes made so far, in order.
  Texts settle() {
    Texts got;
    const std::string marker = "marker" + std::to_string(++markers_);
    const struct {
      const char* file;
      const char* name;
    } ends[] = {{"first.txt", "m1"}, {"last.txt", "m2"}};
    for (const auto& end : ends) {
      appendFile(dir.file(end.file), marker + "\n");
      std::string datagram;
      bool arrived = false;
      while (!arrived && receiver.receive(&datagram, 20000)) {
        if (!datagram.empty() && datagram.back() == '\0') datagram.pop_back();
        arrived = datagram == "<14>" + std::string(end.name) + " " + marker;
        if (!arrived) got.push_back(datagram);
      }
      EXPECT_TRUE(arrived) << end.file;
    }
    return got;
  }
  ~RotationProcessTest() override { child.kill(); }

  platform::ChildProcess child;
  int markers_ = 0;
};

const char* const kNoticePrefix = "<45>";  // internal (5) * 8 + notice (5)

// A path as a wildcard pattern resolves it: the directory written with "/".
std::string forwardSlashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// Wine reports the last status change as a file's creation time, so a file
// written after it was made never looks older than it is there: this case can
// only run where the file system keeps a birth time, and is built for the
// host only.
#ifndef _WIN32
TEST_F(RotationProcessTest, WildcardSwitchToAnOlderWrittenFileSendsNothingOld) {
  ASSERT_TRUE(platform::makeDirectory(dir.file("logs")));
  const std::string a = dir.file("logs/a.log"), b = dir.file("logs/b.log");
  writeFile(a, "old a 1\nold a 2\n");
  writeFile(b, "old b\n");
  ASSERT_TRUE(platform::setFileTimes(a, 1300000000, 1300000000));
  ASSERT_TRUE(platform::setFileTimes(b, 1300000000, 1300000100));  // b is the newest
  start("LogFile " + dir.file("logs") + "/*.log\nLogName w\nDefaultSeverity info\n");
  EXPECT_TRUE(settle().empty());
  EXPECT_TRUE(settle().empty());

  // Written a second or more after it was made: its modification time is
  // now the newest, and differs from its creation time.
  appendFile(a, "new a\n");
  platform::FileStatus st;
  ASSERT_TRUE(platform::fileStatus(a, &st));
  if (st.creationTime == st.modifyTime) {
    GTEST_SKIP() << "this file system keeps no birth time apart from the last change";
  }
  EXPECT_EQ(settle(), Texts{std::string(kNoticePrefix) + "w New log monitor path - " + forwardSlashes(a) + " "});
  appendFile(a, "next a\n");
  EXPECT_EQ(settle(), Texts{"<14>w next a"});
}
#endif  // !_WIN32

TEST_F(RotationProcessTest, LineWrittenJustBeforeASwitchArrives) {
  ASSERT_TRUE(platform::makeDirectory(dir.file("logs")));
  const std::string b = dir.file("logs/b.log"), c = dir.file("logs/c.log");
  writeFile(b, "old b\n");
  start("LogFile " + dir.file("logs") + "/*.log\nLogName w\nDefaultSeverity info\n");
  EXPECT_TRUE(settle().empty());

  appendFile(b, "last b\n");
  ASSERT_TRUE(platform::setFileTimes(b, 1300000000, 1300000000));
  writeFile(c, "first c\n");
  Texts expected = {"<14>w last b", std::string(kNoticePrefix) + "w New log monitor path - " + forwardSlashes(c) + " "};
  // A file made and written within one second is new: read from its start.
  platform::FileStatus st;
  ASSERT_TRUE(platform::fileStatus(c, &st));
  if (st.modifyTime == st.creationTime) expected.push_back("<14>w first c");
  EXPECT_EQ(settle(), expected);
}

TEST_F(RotationProcessTest, RenameRotationWithAPassGapSendsTheNewFileWhole) {
  const std::string log = dir.file("app.log");
  writeFile(log, "first old line\nsecond old\n");  // followed from byte 26
  start("LogFile " + log + "\nLogName app\nDefaultSeverity info\n");
  EXPECT_TRUE(settle().empty());
  EXPECT_TRUE(settle().empty());  // the new file below is made a second or more later

  ASSERT_TRUE(platform::renameFile(log, dir.file("app.log.1")));
  EXPECT_TRUE(settle().empty());  // a pass ran while the file was gone
  // Longer than the kept position, which falls inside its first line.
  writeFile(log, "a new file's first line\nits second line\n");
  EXPECT_EQ(settle(), (Texts{std::string(kNoticePrefix) + "app New log monitor path - " + log + " ",
                             "<14>app a new file's first line", "<14>app its second line"}));
  appendFile(log, "more\n");
  EXPECT_EQ(settle(), Texts{"<14>app more"});
}

TEST_F(RotationProcessTest, LongLineWithoutNewlineAtStartIsNotSentAgain) {
  const std::string log = dir.file("one.log");
  writeFile(log, std::string(6000, 'z'));
  start("LogFile " + log + "\nLogName one\nDefaultSeverity info\n");
  EXPECT_TRUE(settle().empty());
  appendFile(log, "\nafter\n");
  EXPECT_EQ(settle(), Texts{"<14>one after"});
}

}  // namespace
