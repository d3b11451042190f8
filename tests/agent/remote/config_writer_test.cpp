/*
 * Checks the rewriting of a configuration text so that the agent's own destination and listen
 * settings replace those in the text while other lines stay. The rewrite also counts the
 * directives it meets, and those counts decide whether the result is acceptable. The tests cover
 * the text functions first, then the file run, which replaces the file on acceptance and leaves it
 * untouched on refusal.
 */
#include "agent/remote/config_writer.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "test_support.h"

namespace {

using agent::WriterCounts;
using agent::WriterValues;
using testsupport::readFile;
using testsupport::splitLines;
using testsupport::writeFile;

// The listen port is not among these values, yet the rewritten lines below carry 55514 for it.
const WriterValues kOwn{"10.1.2.3", 514, 1, "secret"};

TEST(ConfigWriterTest, RewritesTheAgentsOwnLinesAndKeepsTheRest) {
  WriterCounts counts;
  std::string out = agent::rewriteConfigurationText(
      "  destinationaddress 9.9.9.9\n"
      "DestinationPort 9999\n"
      "\tMessagePrefix tabbed\n"
      "   # a comment\n"
      "\n"
      "LISTENPORT 1\n"
      "ListenAuthMode 0\n"
      "ListenPassKey other\n"
      "EventLog System",
      kOwn, &counts);
  // Names match in any letter case and are written in one fixed spelling, padded so that the value
  // starts at column 21. Leading blanks go, even before a comment, but a leading tab stays. The
  // last line gains the line feed it lacked.
  EXPECT_EQ(out,
            "DestinationAddress  10.1.2.3\n"
            "DestinationPort     514\n"
            "\tMessagePrefix tabbed\n"
            "# a comment\n"
            "\n"
            "ListenPort          55514\n"
            "ListenAuthMode      1\n"
            "ListenPassKey       secret\n"
            "EventLog System\n");
  EXPECT_TRUE(counts.acceptable());
}

TEST(ConfigWriterTest, KeepsTheFirst490CharactersOfALine) {
  WriterCounts counts;
  std::string out = agent::rewriteConfigurationText("   " + std::string(600, 'x') + "\nnext\n", kOwn, &counts);
  // The three leading blanks are removed before the limit applies, otherwise only 487 x would
  // remain. The 110 characters beyond the limit are discarded and do not run into the next line.
  EXPECT_EQ(out, std::string(490, 'x') + "\nnext\n");
}

// Lines the writer would keep by their start but the reader takes as one of
// the agent's own directives: they get the agent's value too.
TEST(ConfigWriterTest, LinesTheReaderTakesAsProtectedCarryTheAgentsValues) {
  // Sized so that the letter after it is the 255th character of a value. The reader cuts there,
  // and what follows that letter counts as a new directive although no line break precedes it.
  const std::string p254(254, 'p');
  const WriterValues unicodeOwn{"10.1.2.3", 514, 1, "secret", true};
  struct Case {
    const char* what;
    bool unicode;
    std::string line;
    std::string stored;
  };
  // In the case with two cuts, the old pass key value and the Y behind it disappear. The rest,
  // "more x", moves to a line of its own, because the reader would go on there after the second
  // cut.
  const Case cases[] = {
      {"tab before the name", true, "\tListenAuthMode 0", "\tListenAuthMode      1\n"},
      {"tab and carriage return", true, "\r\t ListenPassKey\t", "\r\t ListenPassKey       secret\n"},
      {"255th character", false, "MessagePrefix " + p254 + "XListenAuthMode 0",
       "MessagePrefix " + p254 + "XListenAuthMode      1\n"},
      {"cut line goes on after the own line", false, "MessagePrefix " + p254 + "XListenPassKey " + p254 + "Ymore x",
       "MessagePrefix " + p254 + "XListenPassKey       secret\nmore x\n"},
      {"address after a cut", false, "LogName " + p254 + "ZDestinationAddress 6.6.6.6",
       "LogName " + p254 + "ZDestinationAddress  10.1.2.3\n"},
      {"vertical tab outside Unicode mode", false, "\vListenPort 1", "\vListenPort          55514\n"},
      {"vertical tab is content in Unicode mode", true, "\vListenPort 1", "\vListenPort 1\n"},
      {"name of 49 characters is no directive", false, std::string(48, 'n') + "xListenPort 1",
       std::string(48, 'n') + "xListenPort 1\n"},
      {"comment", false, "#ListenPort 1", "#ListenPort 1\n"},
  };
  for (const Case& c : cases) {
    WriterCounts counts;
    // The mode is handed over by pointer, so each case works on its own copy and the table stays
    // unchanged.
    bool unicode = c.unicode;
    EXPECT_EQ(agent::protectDirectiveLines(c.line + "\n", c.unicode ? unicodeOwn : kOwn, &unicode, &counts), c.stored)
        << c.what;
  }
}

TEST(ConfigWriterTest, AProtectedLineTheReaderTakesCountsLikeAnyOther) {
  const std::string p254(254, 'p');
  WriterCounts counts;
  agent::rewriteConfigurationText("DestinationAddress a\nDestinationPort 1\nMessagePrefix " + p254 +
                                      "XDestinationPort 2\n",
                                  kOwn, &counts);
  // Only one line starts with DestinationPort; the second one sits behind the 255th character of
  // the prefix value. It still raises the count to 2, which makes the text unacceptable.
  EXPECT_EQ(counts.destinationPort, 2);
  EXPECT_FALSE(counts.acceptable());
}

TEST(ConfigWriterTest, AUnicodeLineNarrowsTheWhiteSpaceForTheLinesAfterIt) {
  WriterCounts counts;
  std::string out = agent::rewriteConfigurationText("\vListenPort 1\nUnicode on\n\vListenAuthMode 0\n", kOwn, &counts);
  // The vertical tab is white space until the Unicode line has been read, so the first line gets
  // the agent's port. After it the same character is content, and the third line keeps its 0.
  EXPECT_EQ(out, "\vListenPort          55514\nUnicode on\n\vListenAuthMode 0\n");
}

TEST(ConfigWriterTest, CountsDecideWhetherTheFileIsAcceptable) {
  struct Case {
    const char* text;
    bool acceptable;
  };
  // The destination address and port must each occur exactly once. The three listen directives may
  // be missing but not repeated, and a different letter case still makes a repeat.
  const Case cases[] = {
      {"DestinationAddress a\nDestinationPort 1\n", true},
      {"DestinationAddress a\nDestinationPort 1\nListenPort 1\nListenAuthMode 1\nListenPassKey k\n", true},
      {"DestinationAddress a\n", false},                                          // no port line
      {"DestinationPort 1\n", false},                                             // no address line
      {"DestinationAddress a\nDestinationPort 1\nDestinationPort 2\n", false},    // two port lines
      {"DestinationAddress a\nDestinationAddress b\nDestinationPort 1\n", false},  // two address lines
      {"DestinationAddress a\nDestinationPort 1\nListenPort 1\nListenPort 2\n", false},
      {"DestinationAddress a\nDestinationPort 1\nListenAuthMode 1\nlistenauthmode 2\n", false},
      {"DestinationAddress a\nDestinationPort 1\nListenPassKey 1\nListenPassKey 2\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // Fresh counts for each case, so that no directive from an earlier text adds to them.
    WriterCounts counts;
    agent::rewriteConfigurationText(c.text, kOwn, &counts);
    EXPECT_EQ(counts.acceptable(), c.acceptable) << c.text;
  }
}

class ConfigWriterFileTest : public testsupport::TempDirTest {};

TEST_F(ConfigWriterFileTest, ReplacesTheFileWhenAcceptable) {
  std::string path = dir.file("QX-sysmsg.cnf_new");
  writeFile(path, "DestinationAddress 1.1.1.1\n  DestinationPort 1\nLogFile x.log\n");
  ASSERT_TRUE(agent::runConfigurationWriter(path, kOwn));
  EXPECT_EQ(splitLines(readFile(path)),
            (std::vector<std::string>{"DestinationAddress  10.1.2.3", "DestinationPort     514", "LogFile x.log"}));
  EXPECT_FALSE(platform::fileExists(path + "_tmp"));
}

TEST_F(ConfigWriterFileTest, LeavesTheFileAsItWasWhenRefused) {
  std::string path = dir.file("QX-sysmsg.cnf_new");
  const std::string body = "DestinationAddress 1.1.1.1\nDestinationPort 1\nDestinationPort 2\n";
  writeFile(path, body);
  EXPECT_FALSE(agent::runConfigurationWriter(path, kOwn));
  EXPECT_EQ(readFile(path), body);
  EXPECT_FALSE(platform::fileExists(path + "_tmp"));
  // A file that does not exist is reported as a failure too.
  EXPECT_FALSE(agent::runConfigurationWriter(dir.file("missing"), kOwn));
}

}  // namespace
