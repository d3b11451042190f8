// The position file: its text read back, every kind of damage refused
// whole, another machine's file told apart, and a write that fails midway
// leaving the previous file as it was.
#include "agent/position_file.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "test_support.h"

namespace {

using agent::KeptPositions;
using agent::PositionFileState;

KeptPositions sample() {
  KeptPositions k;
  k.eventLogs.push_back({"System", 501, 500, 0xfedcba9876543210ull});
  k.eventLogs.push_back({"Application", 1, 0, 0});
  // Tabs, line ends and '%' in a name or path must come back unchanged.
  k.logFiles.push_back({"C:\\logs\\app-%Y.log", "C:\\logs\\app\t2026.log", 123456789012LL, 123456789100LL, 1700000000,
                        42});
  k.logFiles.push_back({"/var/log/a b\nc", "/var/log/a b\nc", 0, 0, 0, 0});
  return k;
}

TEST(PositionFile, TextReadsBackAsWritten) {
  const std::string text = agent::positionFileText(sample(), "host-1");
  KeptPositions read;
  ASSERT_EQ(PositionFileState::Read, agent::parsePositionFileText(text, "host-1", &read));
  EXPECT_TRUE(read == sample());
  // An empty set is a file too.
  KeptPositions none;
  ASSERT_EQ(PositionFileState::Read, agent::parsePositionFileText(agent::positionFileText(none, "h"), "h", &read));
  EXPECT_TRUE(read.eventLogs.empty() && read.logFiles.empty());
}

TEST(PositionFile, AnyDamageRefusesTheWholeFile) {
  const std::string good = agent::positionFileText(sample(), "host-1");
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    std::string::size_type at = t.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"garbage", "\x01\x02 not a position file at all\n"},
      {"cut in the middle", good.substr(0, good.size() / 2)},
      {"cut before the last line feed", good.substr(0, good.size() - 1)},
      {"end line missing", good.substr(0, good.rfind("end\t"))},
      {"a digit changed", replaced("\t501\t", "\t502\t")},
      {"a line dropped", replaced("eventlog\tApplication\t1\t0\t0\n", "")},
      {"first line of another format", replaced("positions 1", "positions 2")},
      {"trailing bytes", good + "x\n"},
  };
  for (const Case& c : cases) {
    KeptPositions read = sample();
    read.eventLogs.clear();
    EXPECT_EQ(PositionFileState::Damaged, agent::parsePositionFileText(c.text, "host-1", &read)) << c.what;
    EXPECT_TRUE(read.eventLogs.empty()) << c.what << ": a refused file fills nothing";
  }
}

// A well-formed file whose checksum was made to fit but whose fields are no
// numbers is refused as well: the checksum is no proof of sense.
TEST(PositionFile, FieldsThatAreNoNumbersAreRefusedEvenWithAFittingChecksum) {
  for (const char* line : {"eventlog\tSystem\t-1\t0\t0\n", "eventlog\tSystem\t4294967296\t0\t0\n",
                           "eventlog\t\t1\t0\t0\n", "logfile\tp\tp\t9223372036854775808\t0\t0\t0\n",
                           "eventlog\tSys%2\t1\t0\t0\n", "eventlog\tSystem\t1\t0\n", "other\t1\n"}) {
    std::string body = std::string("QX-sysmsg positions 1\nmachine\th\n") + line;
    std::string text = body + "end\t1\t" + std::to_string(agent::fnv1a64(body.data(), body.size())) + "\n";
    KeptPositions read;
    EXPECT_EQ(PositionFileState::Damaged, agent::parsePositionFileText(text, "h", &read)) << line;
  }
}

TEST(PositionFile, AnotherMachinesFileIsForeign) {
  KeptPositions read;
  EXPECT_EQ(PositionFileState::Foreign,
            agent::parsePositionFileText(agent::positionFileText(sample(), "host-2"), "host-1", &read));
  EXPECT_TRUE(read.eventLogs.empty());
}

class PositionFileOnDisk : public testsupport::TempDirTest {};

TEST_F(PositionFileOnDisk, MissingDamagedAndWrittenFiles) {
  const std::string path = dir.file("QX-sysmsg.pos");
  KeptPositions read;
  EXPECT_EQ(PositionFileState::Missing, agent::readPositionFile(path, "h", &read));
  ASSERT_TRUE(agent::writePositionFile(path, sample(), "h"));
  EXPECT_FALSE(platform::fileExists(path + "_part"));
  ASSERT_EQ(PositionFileState::Read, agent::readPositionFile(path, "h", &read));
  EXPECT_TRUE(read == sample());
  testsupport::writeFile(path, std::string(3 << 20, 'x'));  // far larger than any file of ours
  EXPECT_EQ(PositionFileState::Damaged, agent::readPositionFile(path, "h", &read));
}

// A write that fails at any byte (a disk that fills up) leaves the previous
// file whole and no work file behind.
TEST_F(PositionFileOnDisk, AWriteThatFailsMidwayLeavesThePreviousFile) {
  const std::string path = dir.file("QX-sysmsg.pos");
  KeptPositions before;
  before.eventLogs.push_back({"System", 7, 6, 99});
  ASSERT_TRUE(agent::writePositionFile(path, before, "h"));
  const std::string previous = testsupport::readFile(path);
  const std::size_t whole = agent::positionFileText(sample(), "h").size();
  for (std::size_t allowed : {std::size_t(0), std::size_t(1), whole / 2, whole - 1}) {
    {
      testsupport::FailingWrites failing(allowed);
      EXPECT_FALSE(agent::writePositionFile(path, sample(), "h")) << allowed;
    }
    EXPECT_EQ(previous, testsupport::readFile(path)) << allowed;
    EXPECT_FALSE(platform::fileExists(path + "_part")) << allowed;
  }
  testsupport::FailingWrites enough(whole);
  EXPECT_TRUE(agent::writePositionFile(path, sample(), "h"));
  KeptPositions read;
  ASSERT_EQ(PositionFileState::Read, agent::readPositionFile(path, "h", &read));
  EXPECT_TRUE(read == sample());
}

}  // namespace
