/*
 * Runs the hand-over of an edited configuration from the tool to the agent against real files in a
 * temporary folder. The tool validates the working copy, writes the handed-over file under a lock,
 * then waits in one-second sleeps for the agent to take it. The agent's side runs inside those
 * sleeps through a hook on the fake clock, so both sides share one thread and no real time passes.
 * Recorded sleeps, message boxes and file operations show which path was taken.
 */
#include "config-tool/handover.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agent/remote/local_handover.h"
#include "config-tool/message_boxes.h"
#include "platform/files.h"
#include "recording_sink.h"
#include "test_support.h"

namespace {

using configtool::HandoverResult;

// The installed configuration. Tests that expect no change compare the file with this text byte
// for byte.
const char kConfig[] = "DestinationAddress 10.0.0.1\nDestinationPort 514\nEventLog System\n";
// Differs from the installed text in its address and in two successive blank lines, which give the
// compacting copy something to do.
const char kNewConfig[] = "DestinationAddress 10.0.0.2\n\n\nDestinationPort 514\nEventLog System\n";

// A fake clock whose sleeps let something else happen meanwhile: the agent's
// pass, for example.
class HookClock : public testsupport::FakeClock {
 public:
  std::function<void()> onSleep;
  // The sleep is recorded before the hook runs, so the hook sees a clock that has already moved
  // on.
  void sleepMs(int ms) override {
    FakeClock::sleepMs(ms);
    if (onSleep) onSleep();
  }
};

// Each test starts with an installed configuration and a valid edited copy, but without a lock or
// a handed-over file.
class HandoverTest : public testsupport::TempDirTest {
 protected:
  HandoverTest() : files(dir.path()) {
    testsupport::writeFile(files.config, kConfig);
    testsupport::writeFile(files.workingCopy, kNewConfig);
  }
  HandoverResult handOver(configtool::HandoverFileSystem& fs) {
    return configtool::handOver(files, fs, clock, [this](const std::string& text) { boxes.push_back(text); },
                                "the help desk");
  }
  // True if anything is left behind. Each outcome, success or failure, has to end with all three
  // files gone.
  bool anyWorkFile() {
    return platform::fileExists(files.workingCopy) || platform::fileExists(files.handedOver) ||
           platform::fileExists(files.lock);
  }
  configtool::HandoverFiles files;
  configtool::DiskFiles disk;
  HookClock clock;
  std::vector<std::string> boxes;
};

// The agent installs the file during the first sleep, so a single pause of 1000 is recorded: the
// tool looks again after each sleep and does not wait out the full ten.
TEST_F(HandoverTest, TheRunningAgentTakesTheValidatedCopyAtItsNextPass) {
  testsupport::RecordingSink sink;
  agent::LocalHandover agentSide(files.config, sink);
  clock.onSleep = [&] { agentSide.installHandedOverConfiguration(); };

  EXPECT_EQ(handOver(disk), HandoverResult::HandedOver);
  EXPECT_EQ(clock.sleeps, std::vector<int>{1000});
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(anyWorkFile());
  std::string normalised;
  // The agent receives the validator's normalised text, not the bytes the user saved, so the
  // expected lines are derived through the same validator.
  ASSERT_TRUE(configtool::validateText(kNewConfig, &normalised).accepted);
  EXPECT_EQ(configtool::configLines(testsupport::readFile(files.config)), configtool::configLines(normalised));
}

TEST_F(HandoverTest, AStoppedAgentMeansTenSecondsThenTheFailureBox) {
  EXPECT_EQ(handOver(disk), HandoverResult::NotTaken);
  // Parentheses matter here: they make ten elements of 1000, while braces would make a list of the
  // two numbers 10 and 1000.
  EXPECT_EQ(clock.sleeps, std::vector<int>(10, 1000));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], configtool::errorBoxText("Edit Failed. Agent may be stopped or busy. Retry operation...",
                                               "the help desk"));
  // After giving up, the tool withdraws the handed-over file, so an agent that starts later does
  // not install a change reported as failed.
  EXPECT_FALSE(anyWorkFile());
  EXPECT_EQ(testsupport::readFile(files.config), kConfig);
}

TEST_F(HandoverTest, ARefusedCopyShowsTheValidatorBoxAndIsDeleted) {
  // The blank after 514 is what gets refused: the value is taken up to the end of the line, so it
  // reads "514 " and is not numeric.
  testsupport::writeFile(files.workingCopy, "DestinationAddress 10.0.0.1\nDestinationPort 514 \nEventLog System\n");
  // A leftover lock is planted to show that a refusal clears it too, although no lock was needed.
  testsupport::writeFile(files.lock, "");
  EXPECT_EQ(handOver(disk), HandoverResult::Refused);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].find("Invalid \"DestinationPort\" Value \"514 \", Around Line 4.\nA numeric value is expected.\n"
                          "Configuration file was not loaded. No action taken."),
            0u)
      << boxes[0];
  // No sleeps: validation comes before anything is handed over, so there is nothing to wait for.
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_FALSE(anyWorkFile());
  EXPECT_EQ(testsupport::readFile(files.config), kConfig);
}

// The disk, with every operation recorded, and the lock's creation made to
// fail when asked.
class RecordingFiles : public configtool::DiskFiles {
 public:
  bool failLock = false;
  std::vector<std::string> ops;
  configtool::Verdict validate(const std::string& p) override {
    ops.push_back("validate " + name(p));
    return DiskFiles::validate(p);
  }
  void remove(const std::string& p) override {
    ops.push_back("remove " + name(p));
    DiskFiles::remove(p);
  }
  bool createEmpty(const std::string& p) override {
    ops.push_back("create " + name(p));
    // With failLock set the real creation is skipped altogether, so no lock file appears on disk.
    return !failLock && DiskFiles::createEmpty(p);
  }
  bool copyCompacted(const std::string& from, const std::string& to) override {
    // Cuts the four characters of "_new" from the target and appends "_lck" to find the lock, then
    // notes whether it exists at the moment of the copy.
    bool locked = platform::fileExists(to.substr(0, to.size() - 4) + "_lck");
    ops.push_back("copy " + name(from) + " " + name(to) + (locked ? " locked" : ""));
    return DiskFiles::copyCompacted(from, to);
  }

 private:
  static std::string name(const std::string& p) { return p.substr(p.find_last_of("/\\") + 1); }
};

// The lock must exist before the copy starts and go only after it ends, so that the agent cannot
// pick up a half-written file. The working copy is removed in between.
TEST_F(HandoverTest, TheLockStandsWhileTheHandedOverFileIsWritten) {
  RecordingFiles fs;
  EXPECT_EQ(handOver(fs), HandoverResult::NotTaken);
  // Only the opening sequence is compared; the operations after the wait are left out.
  std::vector<std::string> first(fs.ops.begin(), fs.ops.begin() + 5);
  EXPECT_EQ(first, (std::vector<std::string>{"validate QX-sysmsg.cnf_tmp", "create QX-sysmsg.cnf_lck",
                                              "copy QX-sysmsg.cnf_tmp QX-sysmsg.cnf_new locked",
                                              "remove QX-sysmsg.cnf_tmp", "remove QX-sysmsg.cnf_lck"}));

  RecordingFiles failing;
  failing.failLock = true;
  // The first hand-over deleted the working copy, so the second needs a new one to get past
  // validation and reach the lock.
  testsupport::writeFile(files.workingCopy, kNewConfig);
  boxes.clear();
  EXPECT_EQ(handOver(failing), HandoverResult::CannotWrite);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].find("Anomalous. Cannot open \"./QX-sysmsg.cnf_lck\" file.\n\n"), 0u);
  EXPECT_FALSE(anyWorkFile());
}

// Compacting drops leading blank lines and shrinks each later run to one. Without it blank lines
// stay. Both modes turn CR LF into a line feed and end the last line with one even if the input
// had none.
TEST_F(HandoverTest, CopyLinesCarriesEveryLine) {
  struct Case {
    const char* in;
    bool compact;
    const char* out;
  } cases[] = {
      {"\n\na\n\n\nb\r\n\nc", true, "a\n\nb\n\nc\n"},
      {"\n\na\n\n\nb\r\nlast without line feed", false, "\n\na\n\n\nb\nlast without line feed\n"},
  };
  for (const Case& c : cases) {
    testsupport::writeFile(dir.file("in"), c.in);
    ASSERT_EQ(configtool::copyLines(dir.file("in"), dir.file("out"), c.compact), configtool::CopyResult::Copied);
    std::string out;
    for (char ch : testsupport::readFile(dir.file("out"))) {
      if (ch != '\r') out.push_back(ch);  // text mode: CR LF on Windows
    }
    EXPECT_EQ(out, c.out);
  }
  // The two failures are told apart: a missing source is CannotRead, and a target in a folder that
  // does not exist is CannotWrite.
  EXPECT_EQ(configtool::copyLines(dir.file("missing"), dir.file("out"), true), configtool::CopyResult::CannotRead);
  EXPECT_EQ(configtool::copyLines(dir.file("in"), dir.file("no-such-folder/out"), true),
            configtool::CopyResult::CannotWrite);
}

}  // namespace
