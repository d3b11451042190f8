/*
 * Checks the reader that turns configuration text into an ordered list of names and values, and
 * the lookup in that list. Most cases go through read(), which parses a string into a fresh
 * ConfigList and returns its entries in order. The file tests add a temporary folder to tell a
 * missing file from one that was read.
 */
#include "tsend/config_list.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries read(const std::string& text) {
  tsend::ConfigList list;
  tsend::readConfigText(text, &list);
  return list.entries();
}

// A name needs white space after it on its own line to count: "A \n" gives an empty value, "A\n"
// gives nothing. A last line without a line feed keeps its trailing blanks.
TEST(ConfigReader, TableOfCases) {
  const struct {
    const char* what;
    std::string text;
    Entries entries;
  } cases[] = {
      {"plain entries", "A 1\nB two words\n", {{"A", "1"}, {"B", "two words"}}},
      {"trailing white space dropped", "MatchAddress    10.0.*   \n", {{"MatchAddress", "10.0.*"}}},
      {"CR LF line ends", "A 1\r\nB\r\nC 3\r\n", {{"A", "1"}, {"C", "3"}}},
      {"leading white space and blank lines", "\n\n  \t A 1\n\n", {{"A", "1"}}},
      {"name alone on its line ignored", "A\nB 2\n", {{"B", "2"}}},
      {"name, blank, line feed: empty value", "A \nB 2\n", {{"A", ""}, {"B", "2"}}},
      {"last line kept unchanged", "A 1\nB 2  ", {{"A", "1"}, {"B", "2  "}}},
      {"name alone at the end ignored", "A 1\nB", {{"A", "1"}}},
      {"no comments", "# A 1\n; note\n", {{"#", "A 1"}, {";", "note"}}},
      {"last value wins, first position kept", "A 1\nB 2\nA 3\n", {{"A", "3"}, {"B", "2"}}},
      {"names compared exactly", "a 1\nA 2\n", {{"a", "1"}, {"A", "2"}}},
      {"value white space inside kept", "K a \t b\n", {{"K", "a \t b"}}},
      {"zero bytes are content", std::string("K a\0b\n", 6), {{"K", std::string("a\0b", 3)}}},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.entries) << c.what;
}

TEST(ConfigReader, NamesAndValuesAreCut) {
  const std::string name(100, 'n');
  const std::string value(600, 'v');
  // Names keep 78 characters and values 498; the rest of the line is dropped.
  EXPECT_EQ(read(name + " " + value + "\n"), (Entries{{name.substr(0, 78), value.substr(0, 498)}}));
  // The cut comes before trailing white space is removed.
  EXPECT_EQ(read("K " + std::string(497, 'v') + "   x\n"), (Entries{{"K", std::string(497, 'v')}}));
  // The same limit holds for a last line that has no line feed.
  EXPECT_EQ(read("K " + std::string(600, 'v')), (Entries{{"K", std::string(498, 'v')}}));
}

TEST(ConfigReader, BinaryGarbageIsReadWithoutTrouble) {
  std::string garbage;
  // The fixed seed and the wrapping unsigned arithmetic give the same bytes on every run, so a
  // failure can be repeated.
  unsigned v = 12345;
  for (int i = 0; i < 2000000; ++i) {
    v = v * 1103515245u + 12345u;
    garbage += static_cast<char>(v >> 24);
  }
  tsend::ConfigList list;
  tsend::readConfigText(garbage, &list);
  // Makes sure the length checks below have plenty of entries to look at.
  EXPECT_GT(list.entries().size(), 1000u);
  for (const auto& e : list.entries()) {
    ASSERT_LE(e.first.size(), tsend::kConfigNameMax);
    ASSERT_LE(e.second.size(), tsend::kConfigValueMax);
  }
}

TEST(ConfigList, LookupOfMissingNameIsEmpty) {
  tsend::ConfigList list;
  list.set("A", "1");
  EXPECT_EQ(list.get("A"), "1");
  // Lookup is exact in letter case, and a missing name gives the same empty string as an empty
  // value.
  EXPECT_EQ(list.get("a"), "");
  EXPECT_EQ(list.get("B"), "");
}

class ConfigFileTest : public testsupport::TempDirTest {};

TEST_F(ConfigFileTest, MissingFileIsTold) {
  tsend::ConfigList list;
  EXPECT_EQ(tsend::readConfigFile(dir.file("none.cnf"), &list), tsend::ConfigFileResult::Missing);
  testsupport::writeFile(dir.file("QX-tsend.cnf"), "A 1\n");
  EXPECT_EQ(tsend::readConfigFile(dir.file("QX-tsend.cnf"), &list), tsend::ConfigFileResult::Read);
  EXPECT_EQ(list.get("A"), "1");
}

}  // namespace
