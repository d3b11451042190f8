#include "wmsgpost/default_destination.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

using testsupport::TempDirTest;
using testsupport::writeFile;

// The result uses forward slashes whichever kind the path had, and a bare file name gives an empty
// folder.
TEST(ProgramFolder, CutsAtTheLastSlashOrBackslash) {
  EXPECT_EQ(wmsgpost::programFolder("C:\\Program Files\\Vormetta\\wmsgpost.exe"), "C:/Program Files/Vormetta");
  EXPECT_EQ(wmsgpost::programFolder("/opt/vm/wmsgpost"), "/opt/vm");
  EXPECT_EQ(wmsgpost::programFolder("C:/a\\b/wmsgpost.exe"), "C:/a/b");
  EXPECT_EQ(wmsgpost::programFolder("wmsgpost.exe"), "");
}

class DefaultDestination : public TempDirTest {};

// The second word of the first matching line with two words is the value. A TQ file that exists
// decides alone, even when it lacks the setting.
TEST_F(DefaultDestination, ConfigurationFilesBesideTheProgram) {
  const std::string longPadding(80, ' ');
  struct Case {
    const char* name;
    const char* tq;  // null: no such file
    const char* tz;
    std::string expected;
  };
  const Case cases[] = {
      {"none", nullptr, nullptr, "127.0.0.1"},
      {"TQ only", "DestinationAddress 10.2.3.4\n", nullptr, "10.2.3.4"},
      {"TZ only", nullptr, "DestinationAddress 10.9.8.7\n", "10.9.8.7"},
      {"both: TQ wins", "DestinationAddress 10.2.3.4\n", "DestinationAddress 10.9.8.7\n", "10.2.3.4"},
      {"TQ without the setting: TZ is not read", "ListenPort 55514\n", "DestinationAddress 10.9.8.7\n",
       "127.0.0.1"},
      {"any case, tabs, more words, CR LF", "# agent\r\n\tdestinationADDRESS\tloghost.example  extra\r\n",
       nullptr, "loghost.example"},
      {"first of two", "DestinationAddress 10.0.0.1\nDestinationAddress 10.0.0.2\n", nullptr, "10.0.0.1"},
      {"one word only", "DestinationAddress\nDestinationAddress 10.0.0.3\n", nullptr, "10.0.0.3"},
      {"other first word", "xDestinationAddress 10.0.0.4\n", nullptr, "127.0.0.1"},
      {"last line without a line feed", "Port 514\nDestinationAddress 10.2.3.4", nullptr, "127.0.0.1"},
  };
  for (const Case& c : cases) {
    // Each case gets its own folder; otherwise a file written for one case would still be there
    // for a later one that expects none.
    testsupport::TempDir folder;
    if (c.tq) writeFile(folder.file("TQ-sysmsg.cnf"), c.tq);
    if (c.tz) writeFile(folder.file("TZ-sysmsg.cnf"), c.tz);
    EXPECT_EQ(wmsgpost::defaultDestination(folder.file("wmsgpost.exe")), c.expected) << c.name;
  }
}

TEST_F(DefaultDestination, OnlyTheFirst98CharactersOfALineCount) {
  // 18 letters and 72 blanks before the address: 8 of its characters count.
  const std::string head = "DestinationAddress" + std::string(72, ' ');
  ASSERT_EQ(head.size(), 90u);
  struct Case {
    std::string content;
    std::string expected;
  };
  const Case cases[] = {
      {head + "10.20.30.4\n", "10.20.30"},
      {head + "10.2.3.4\n", "10.2.3.4"},
      // The address beyond the 98th character: the line has one word.
      {head + std::string(8, ' ') + "10.2.3.4\n", "127.0.0.1"},
      // What follows the 98th character is not a line of its own.
      {std::string(98, '#') + "DestinationAddress 10.2.3.4\n", "127.0.0.1"},
      {std::string(120, '#') + "\nDestinationAddress 10.2.3.5\n", "10.2.3.5"},
  };
  for (const Case& c : cases) {
    // The cases share one file name, so each relies on writeFile replacing the content before it.
    writeFile(dir.file("TQ-sysmsg.cnf"), c.content);
    EXPECT_EQ(wmsgpost::defaultDestination(dir.file("wmsgpost.exe")), c.expected) << c.content;
  }
}

}  // namespace
