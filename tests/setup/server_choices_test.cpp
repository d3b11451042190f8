// The default encoding and language and what a choice records.
#include "setup/server_choices.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "setup_fakes.h"

namespace {

using testsupport::readFile;

// Stands in the system folder, as the code under test reaches its files through ../config. An
// existing charset.cnf is the starting point of these tests.
class ServerChoicesTest : public setuptest::InFolderTest {
 protected:
  // The base class goes first because it prepares the folder that the relative names refer to, and
  // the files are made before the change into system.
  void SetUp() override {
    InFolderTest::SetUp();
    touch({"config/charset.cnf", "system/x"});
    ASSERT_TRUE(platform::setCurrentDirectory("system"));
  }
  setup::SetupState state;
};

// Pages 949 and 1361 share entry 4. A page without an entry of its own, such as 850 or 0, falls
// back to 0.
TEST(EncodingForCodePage, EveryNamedPage) {
  const struct {
    int page;
    int entry;
  } cases[] = {{437, 0}, {936, 1}, {950, 2}, {932, 3}, {949, 4}, {1361, 4}, {850, 0}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(setup::encodingForCodePage(c.page), c.entry) << c.page;
}

// The typed name matches in any case but is stored in its listed spelling, so kr-euc becomes
// KR-EUC. An unknown name becomes Western with index 0, and each choice replaces the file's
// content.
TEST_F(ServerChoicesTest, RecordingAnEncodingWritesIt) {
  const struct {
    const char* text;
    const char* name;
    int index;
  } cases[] = {{"CN-Big5", "CN-Big5", 2}, {"kr-euc", "KR-EUC", 4}, {"Klingon", "Western", 0}};
  for (const auto& c : cases) {
    setup::recordEncodingChoice(state, c.text);
    EXPECT_EQ(state.encodingName, c.name);
    EXPECT_EQ(state.encodingIndex, c.index);
    EXPECT_EQ(readFile("../config/mcharset.cnf"), std::string(c.name) + "\n");
  }
}

// The encoding can decide alone: CN-GB2312 gives 4 under locale 1033. Under Western the language
// part of the locale decides, its low ten bits: 3079 is 3 * 1024 + 7, German, entry 3, and 58378
// is 57 * 1024 + 10, Spanish, entry 1. Where nothing matches, as with 1036, the previous entry
// stays.
TEST_F(ServerChoicesTest, DefaultLanguageByEncodingAndLocale) {
  const struct {
    const char* encoding;
    int locale;
    int previous;
    int entry;
  } cases[] = {
      {"CN-GB2312", 1033, 0, 4}, {"Western", 2052, 0, 4}, {"Western", 3079, 0, 3}, {"Western", 2057, 2, 0},
      {"Western", 58378, 0, 1},  {"Western", 11274, 0, 1}, {"Western", 2070, 0, 2}, {"Western", 1036, 3, 3},
      {"JP-Shift-JIS", 1041, 1, 1},
  };
  for (const auto& c : cases) {
    state.encodingName = c.encoding;
    state.systemLocale = c.locale;
    state.languageIndex = c.previous;
    EXPECT_EQ(setup::defaultLanguageEntry(state), c.entry) << c.encoding << " " << c.locale;
    EXPECT_EQ(state.languageIndex, c.entry);
  }
  // Without charset.cnf the answer is 0, although the state still holds entry 1 from the last
  // case.
  platform::removeFile("../config/charset.cnf");
  state.encodingName = "CN-Big5";
  EXPECT_EQ(setup::defaultLanguageEntry(state), 0);
}

// Case does not matter, and both "Ch" and "CN" lead to cn. English, an empty text and a single
// letter all give uni.
TEST(LanguageCode, ByTheFirstTwoLetters) {
  const struct {
    const char* text;
    const char* code;
  } cases[] = {{"English", "uni"}, {"Spanish", "sp"},   {"Portuguese", "br"}, {"German", "de"}, {"Chinese", "cn"},
               {"CNxx", "cn"},     {"french", "fr"},    {"Korean", "kr"},     {"", "uni"},      {"S", "uni"}};
  for (const auto& c : cases) EXPECT_EQ(setup::languageCode(c.text), c.code) << c.text;
}

}  // namespace
