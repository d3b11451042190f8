// The server edition's file work: new action record identifiers, the web
// program clean-up, the language files, the schedule, the shipped
// configuration files and the tab colours.
#include "setup/server_files.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "setup_fakes.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// Lays out config, dash and system side by side and works from system, so that the ../config and
// ../dash paths resolve.
class ServerFilesTest : public setuptest::InFolderTest {
 protected:
  // Creating and removing the placeholder leaves $install present but empty, and each test adds
  // just the templates it needs. The clock is fixed because new identifiers are built from its
  // time.
  void SetUp() override {
    InFolderTest::SetUp();
    touch({"config/$install/x", "dash/config/x", "system/x"});
    platform::removeFile("config/$install/x");
    ASSERT_TRUE(platform::setCurrentDirectory("system"));
    clock.set(testsupport::utcSeconds(2026, 12, 21, 5, 4, 3));
  }
  testsupport::FakeClock clock;
  setup::SetupState state;
};

// A new identifier is AC, then month, day, hour, minute and second, then a three-digit counter: 21
// December 05:04:03 gives AC1221050403000, then 001. Records that have an identifier, in either
// case, stay as they are with their line ends. Of eleven words only ten are kept, a line with too
// few words is dropped, and a last record with a single text line survives.
TEST_F(ServerFilesTest, NewActionRecordsGetNumberedIdentifiers) {
  writeFile("../config/actions.cnf",
            "AC1201000000007 a b c d e f g h i j\nkept text one\nkept text two\n"
            "one two three four five six seven eight nine ten eleven\nfirst text\nsecond text\n"
            "too few words here\n"
            "ac0101010101002 x x x x x x x x x x\r\nwindows one\r\nwindows two\r\n"
            "1 2 3 4 5 6 7 8 9 10\nlast text\n");
  int counter = 0;
  setup::renumberActions("../config/actions.cnf", "../config/actions.tmp", clock, &counter);
  EXPECT_EQ(readFile("../config/actions.cnf"),
            "AC1201000000007 a b c d e f g h i j\nkept text one\nkept text two\n"
            "AC1221050403000 one two three four five six seven eight nine ten\nfirst text\nsecond text\n"
            "ac0101010101002 x x x x x x x x x x\r\nwindows one\r\nwindows two\r\n"
            "AC1221050403001 1 2 3 4 5 6 7 8 9 10\nlast text\n");
  // The counter goes in by pointer and comes back as the next free number, so a later call can
  // continue from it.
  EXPECT_EQ(counter, 2);
  EXPECT_FALSE(platform::fileExists("../config/actions.tmp"));
}

// The second run finds the record already numbered and must leave it alone, so preparations can be
// repeated. Only then does charset.cnf exist, and code page 932 leads to entry 3.
TEST_F(ServerFilesTest, PreparationsRenumberAndChooseTheEncoding) {
  writeFile("../config/actions.cnf", "a b c d e f g h i j\nt1\nt2\n");
  state.oemCodePage = 932;
  setup::runServerPreparations(state, clock);
  EXPECT_EQ(readFile("../config/actions.cnf"), "AC1221050403000 a b c d e f g h i j\nt1\nt2\n");
  EXPECT_EQ(state.recordCounter, 1);
  // No international files: no encoding is chosen.
  EXPECT_EQ(state.encodingName, "");
  EXPECT_FALSE(platform::fileExists("../config/mcharset.cnf"));
  writeFile("../config/charset.cnf", "");
  setup::runServerPreparations(state, clock);
  EXPECT_EQ(readFile("../config/actions.cnf"), "AC1221050403000 a b c d e f g h i j\nt1\nt2\n");
  EXPECT_EQ(state.encodingName, "JP-Shift-JIS");
  EXPECT_EQ(state.encodingIndex, 3);
  EXPECT_EQ(readFile("../config/mcharset.cnf"), "JP-Shift-JIS\n");
}

// An outdated program goes only when its replacement is present, so the folder is never left
// without either of the two. A retired program has no such condition.
TEST_F(ServerFilesTest, WebProgramCleanUp) {
  const setup::ReplacedProgram& first = setup::kReplacedWebPrograms[0];
  const setup::ReplacedProgram& second = setup::kReplacedWebPrograms[1];
  const std::string web = std::string(setup::kWebProgramFolder) + "/";
  touch({web + first.outdated, web + first.replacement, web + second.outdated, web + setup::kRetiredWebPrograms[0]});
  setup::cleanUpWebPrograms();
  EXPECT_FALSE(platform::fileExists(web + first.outdated));
  EXPECT_TRUE(platform::fileExists(web + first.replacement));
  EXPECT_TRUE(platform::fileExists(web + second.outdated));  // its replacement is not there
  EXPECT_FALSE(platform::fileExists(web + setup::kRetiredWebPrograms[0]));
}

// Three rules meet here. local.cnf is overwritten, muser.cnf is written only if missing, and
// Top.cnf goes to the dash folder. A file from Standard.dir-sp overwrites its copy in the template
// folder but reaches ../config only if missing there: threads.cnf stays the user's while
// alerts.cnf is created.
TEST_F(ServerFilesTest, LanguageFilesOverAndOnlyIfMissing) {
  for (const char* f : {"local.cnf-sp", "lstring.cnf-sp", "muser.cnf-sp", "Top.cnf-sp", "Standard.dir-sp/threads.cnf",
                        "Standard.dir-sp/alerts.cnf"}) {
    // touch comes first to make the folders. The content then names its source, so the checks
    // below can tell which file was copied.
    touch({std::string("../config/$local/") + f});
    writeFile(std::string("../config/$local/") + f, std::string("new ") + f);
  }
  touch({"../config/$templ/Standard.dir/x"});
  for (const char* f : {"../config/local.cnf", "../config/muser.cnf", "../config/threads.cnf",
                        "../config/$templ/Standard.dir/alerts.cnf"}) {
    writeFile(f, "user's own");
  }
  // Without the international files nothing is copied.
  setup::copyLanguageFiles("sp");
  EXPECT_EQ(readFile("../config/local.cnf"), "user's own");
  writeFile("../config/charset.cnf", "");
  setup::copyLanguageFiles("sp");
  EXPECT_EQ(readFile("../config/local.cnf"), "new local.cnf-sp");
  EXPECT_EQ(readFile("../config/lstring.cnf"), "new lstring.cnf-sp");
  EXPECT_EQ(readFile("../config/muser.cnf"), "user's own");
  EXPECT_EQ(readFile("../dash/config/Top.cnf"), "new Top.cnf-sp");
  EXPECT_EQ(readFile("../config/$templ/Standard.dir/threads.cnf"), "new Standard.dir-sp/threads.cnf");
  EXPECT_EQ(readFile("../config/threads.cnf"), "user's own");
  EXPECT_EQ(readFile("../config/$templ/Standard.dir/alerts.cnf"), "new Standard.dir-sp/alerts.cnf");
  EXPECT_EQ(readFile("../config/alerts.cnf"), "new Standard.dir-sp/alerts.cnf");
  // Another language without its local.cnf copies nothing.
  writeFile("../config/local.cnf", "user's own");
  // No file with the ending -de exists, so the user's local.cnf must survive, although Spanish
  // would have overwritten it.
  setup::copyLanguageFiles("de");
  EXPECT_EQ(readFile("../config/local.cnf"), "user's own");
}

// Without a schedule the template for the system is copied. A present one stays on older systems,
// but on Vista it is replaced unless it already starts the web server in the Vista form, compared
// without case. In the last case the same command with -now comes first, and the schedule is
// replaced although the plain line follows.
TEST_F(ServerFilesTest, ScheduleForEachSystem) {
  writeFile("../config/$install/sched.cnf", "start ../apache/QX-apache.exe-service\n");
  writeFile("../config/$install/sched.vista", "start ../apache/QX-apache.exe\n");
  const std::string plain = "start ../apache/QX-apache.exe-service\n";
  const std::string vista = "start ../apache/QX-apache.exe\n";
  const struct {
    const char* present;  // nullptr: no schedule yet
    bool vista;
    std::string after;
  } cases[] = {
      {nullptr, false, plain},
      {nullptr, true, vista},
      {"user schedule\n", false, "user schedule\n"},
      {"user schedule\n", true, vista},
      {"every 5 x\nSTART ../Apache/QX-apache.exe\n", true, "every 5 x\nSTART ../Apache/QX-apache.exe\n"},
      {"start ../apache/QX-apache.exe -now\nstart ../apache/QX-apache.exe\n", true, vista},
  };
  for (const auto& c : cases) {
    // Clears the result of the round before, so that a nullptr case really starts without a
    // schedule.
    platform::removeFile("../config/sched.cnf");
    if (c.present) writeFile("../config/sched.cnf", c.present);
    setup::updateSchedule(c.vista);
    EXPECT_EQ(readFile("../config/sched.cnf"), c.after) << (c.present ? c.present : "(none)") << c.vista;
  }
  // Without a Vista template a present schedule stays.
  platform::removeFile("../config/$install/sched.vista");
  writeFile("../config/sched.cnf", "user schedule\n");
  setup::updateSchedule(true);
  EXPECT_EQ(readFile("../config/sched.cnf"), "user schedule\n");
}

// Only .cnf files are copied, and only where the target is missing, so users.cnf keeps the user's
// text. Top.cnf belongs in the dash folder and must not appear in ../config.
TEST_F(ServerFilesTest, ShippedConfigurationFillsOnlyMissingFiles) {
  writeFile("../config/$install/devices.cnf", "shipped devices\n");
  writeFile("../config/$install/users.cnf", "shipped users\n");
  writeFile("../config/$install/Top.cnf", "shipped top\n");
  writeFile("../config/$install/notes.txt", "not a configuration\n");
  writeFile("../config/users.cnf", "user's users\n");
  setup::copyShippedConfiguration();
  EXPECT_EQ(readFile("../config/devices.cnf"), "shipped devices\n");
  EXPECT_EQ(readFile("../config/users.cnf"), "user's users\n");
  EXPECT_FALSE(platform::fileExists("../config/Top.cnf"));
  EXPECT_FALSE(platform::fileExists("../config/notes.txt"));
  EXPECT_EQ(readFile("../dash/config/Top.cnf"), "shipped top\n");
}

// Only colours the present file already names are changed; Tab_On_Text and Tab_Off_Color are not
// added. The keyword keeps its present spelling and is padded, twelve letters and nine blanks
// here, before the shipped value. Each line keeps its own ending, so the CR LF line stays CR LF.
TEST_F(ServerFilesTest, TabColoursFromTheShippedParameters) {
  writeFile("../config/$install/sparms.cnf",
            "Tab_On_Color #003366\nTab_On_Text white\nTab_Off_Color #cccccc\nTab_Off_Text black\nOther x\n");
  writeFile("../config/sparms.cnf", "Refresh 30\ntab_on_color red\nTab_Off_Text\tgrey\r\nTitle Vormetta\n");
  setup::updateTabColours();
  EXPECT_EQ(readFile("../config/sparms.cnf"), std::string("Refresh 30\n") + "tab_on_color         #003366\n" +
                                                  "Tab_Off_Text         black\r\n" + "Title Vormetta\n");
  EXPECT_EQ(readFile("../config/sparms.tmp"), readFile("../config/sparms.cnf"));  // the scratch copy stays

  // A template that does not name all four before a line without two
  // words changes nothing.
  const std::string present = "Tab_On_Color red\n";
  writeFile("../config/sparms.cnf", present);
  // The blank line comes after two of the four names, so the values below it are not reached and
  // even the colour already read is not applied.
  writeFile("../config/$install/sparms.cnf", "Tab_On_Color #003366\nTab_On_Text white\n\nTab_Off_Color x\nTab_Off_Text y\n");
  setup::updateTabColours();
  EXPECT_EQ(readFile("../config/sparms.cnf"), present);
}

// A missing install folder ends the whole update early: no schedule is created and the present
// parameters stay. The folder can be removed here because SetUp left it empty.
TEST_F(ServerFilesTest, UpdateEndsWithoutTheInstallFolder) {
  platform::removeDirectory("../config/$install");
  writeFile("../config/sparms.cnf", "Tab_On_Color red\n");
  setup::updateServerConfiguration(state);
  EXPECT_FALSE(platform::fileExists("../config/sched.cnf"));
  EXPECT_EQ(readFile("../config/sparms.cnf"), "Tab_On_Color red\n");
}

}  // namespace
