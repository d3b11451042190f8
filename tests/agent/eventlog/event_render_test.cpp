// Event record rendering: string conversion, cleaning, the access names of
// event 560, the description file and whole event texts with and without a
// message module (a .mc file on the host, a message DLL built from the same
// file on win32).
#include "agent/eventlog/event_render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "eventlog_world.h"

namespace {

using eventlogtest::HostWorldTest;
using eventlogtest::makeRecord;

TEST(StringConversion, NarrowAndWide) {
  struct Case {
    const char* what;
    std::u16string s;
    bool wide;
    // The size counts a terminating byte. A size of 4 keeps three narrow characters. A size of 8
    // leaves room for 7, so after "ab" the eight characters of [4e][2d] do not fit and are left
    // out together.
    std::size_t buffer;
    std::string out;
  } cases[] = {
      {"narrow as it is", u"ab\u00e9", false, 100, "ab\xe9"},
      {"narrow cut to the buffer", u"abcdef", false, 4, "abc"},
      {"wide, high byte zero", u"S\u00e9", true, 100, "S\xe9"},
      {"wide, high byte set", u"x\u4e2dy", true, 100, "x[4e][2d]y"},
      {"wide cut before an escape pair that does not fit", u"ab\u4e2d", true, 8, "ab"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A second string follows the tested one, so that the offset handed back can be checked by
    // reading on from it.
    std::vector<unsigned char> r = makeRecord(u"Src", 1, {k.s, u"next"}, k.wide);
    platform::EventRecordHeader h;
    platform::readEventRecordHeader(r.data(), r.size(), &h);
    std::size_t next = 0;
    EXPECT_EQ(k.out, agent::convertRecordString(r.data(), r.size(), h.stringOffset, k.wide, k.buffer, &next));
    // The next string begins after the whole string, however much was kept.
    EXPECT_EQ("next", agent::convertRecordString(r.data(), r.size(), next, k.wide, 100, &next));
  }
}

TEST(StringConversion, WideToUtf8) {
  struct Case {
    const char* what;
    std::u16string s;
    // The terminating byte counts here too: "ab" and a three-byte character need 6. With 5 the
    // character is left out whole, so the result is always valid UTF-8.
    std::size_t buffer;
    std::string out;
  } cases[] = {
      {"two-byte character", u"S\u00e9", 100, "S\xc3\xa9"},
      {"three-byte character", u"x\u4e2dy", 100, "x\xe4\xb8\xady"},
      {"surrogate pair", u"\U0001F600", 100, "\xf0\x9f\x98\x80"},
      {"lone surrogate", std::u16string(1, char16_t(0xd800)) + u"a", 100, "\xef\xbf\xbd" "a"},
      {"cut before a character that does not fit whole", u"ab\u4e2d", 5, "ab"},
      {"cut after one that fits", u"ab\u4e2d", 6, "ab\xe4\xb8\xad"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // These records are always wide. A surrogate pair becomes one character of four bytes, and
    // half a pair becomes the replacement character U+FFFD.
    std::vector<unsigned char> r = makeRecord(u"Src", 1, {k.s, u"next"}, true);
    platform::EventRecordHeader h;
    platform::readEventRecordHeader(r.data(), r.size(), &h);
    std::size_t next = 0;
    EXPECT_EQ(k.out, agent::utf8RecordString(r.data(), r.size(), h.stringOffset, k.buffer, &next));
    EXPECT_EQ("next", agent::utf8RecordString(r.data(), r.size(), next, 100, &next));
  }
}

TEST(Cleaning, Utf8KeepsCharactersAndCutsBetweenThem) {
  // The tab turns into a space and the control character into its escape, while the bytes of the
  // accented letter stay as they are.
  EXPECT_EQ("caf\xc3\xa9 x[01]", agent::cleanFormattedUtf8Text("caf\xc3\xa9\tx\x01", false));
  // The limit falls inside the character: it is left out whole.
  EXPECT_EQ(std::string(1018, 'a'), agent::cleanFormattedUtf8Text(std::string(1018, 'a') + "\xe4\xb8\xadz", false));
  // 1016 + 3 gives exactly the limit of 1019, so the character is kept and only the z is cut. In
  // the case above, 1018 + 3 would exceed it.
  EXPECT_EQ(std::string(1016, 'a') + "\xe4\xb8\xad",
            agent::cleanFormattedUtf8Text(std::string(1016, 'a') + "\xe4\xb8\xadz", false));
}

TEST(StringConversion, StopsAtTheRecordEnd) {
  // No terminating zero, as at the end of a damaged record. The conversion must stop at the given
  // size, and the offset it hands back must not lie beyond it.
  const unsigned char bytes[] = {'a', 'b', 'c'};
  std::size_t next = 0;
  EXPECT_EQ("abc", agent::convertRecordString(bytes, sizeof bytes, 0, false, 100, &next));
  EXPECT_EQ(3u, next);
  // Wide: one whole character ("ab" as 0x6261), the odd byte left over is no character.
  EXPECT_EQ("[62][61]", agent::convertRecordString(bytes, sizeof bytes, 0, true, 100, &next));
  // The odd byte is skipped as well. An offset of 2 would make a caller read it as the start of
  // another string.
  EXPECT_EQ(3u, next);
}

TEST(Cleaning, EscapesAndWhiteSpace) {
  struct Case {
    // Without Unicode mode a byte above 7f is taken as the first half of a two-byte character, so
    // the byte after it is escaped too, even a plain x. At the end of the text it is escaped
    // alone. Vertical tab and form feed become spaces here, but escapes in Unicode mode.
    std::string in;
    bool unicode;
    std::string out;
  } cases[] = {
      {"a\tb\r\nc", false, "a b  c"},
      {"ctl\x01\x7f", false, "ctl[01][7f]"},
      {"caf\xe9x", false, "caf[e9][78]"},
      {"\xe4\xb8\xad", false, "[e4][b8][ad]"},
      {"end\xe9", false, "end[e9]"},
      {"v\x0b" "f\x0c", false, "v f "},
      {"v\x0b" "f\x0c", true, "v[0b]f[0c]"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.in);
    EXPECT_EQ(k.out, agent::cleanFormattedText(k.in, k.unicode));
  }
  // Longer text is cut to 1019 characters.
  EXPECT_EQ(1019u, agent::cleanFormattedText(std::string(3000, 'a'), false).size());
}

TEST(AccessNames, FirstOccurrenceOfEachCode) {
  struct Case {
    // Only the first occurrence of a code is replaced, so a second %%4416 stays. Codes need no
    // space between them, and those without a name, such as %%4421, are left as they are.
    std::string in;
    std::string out;
  } cases[] = {
      {"%%4416 %%4417 %%4416", "ReadData WriteData %%4416"},
      {"%%1537%%1538%%1541", "DeleteReadControlSynchronize"},
      {"%%4418 %%4419 %%4420 %%4423 %%4424", "AppendData ReadEA WriteEA ReadAttrib WriteAttrib"},
      {"%%4421 %%1539", "%%4421 %%1539"},
  };
  for (const Case& k : cases) {
    std::string t = k.in;
    agent::replaceAccessCodes(&t);
    EXPECT_EQ(k.out, t);
  }
  // A replacement that would reach 2498 characters is not made.
  std::string longText = std::string(2491, 'x') + "%%1538";
  std::string t = longText;
  agent::replaceAccessCodes(&t);
  EXPECT_EQ(longText, t);
  t = std::string(2485, 'x') + "%%1538";
  agent::replaceAccessCodes(&t);
  EXPECT_EQ(std::string(2485, 'x') + "ReadControl", t);
}

class Rendering : public HostWorldTest {
 protected:
  std::string render(const std::string& log, const std::u16string& source, std::uint32_t id,
                     const std::vector<std::u16string>& strings) {
    // The record has to be as wide as the renderer expects under the current settings. Unicode
    // mode and the RFC 5424 format both work on wide records, so tests set these before calling
    // render().
    std::vector<unsigned char> r = makeRecord(source, id, strings, config.settings.wideEventRecords());
    return renderer.render(log, r.data(), r.size());
  }
  // A unique log per test, so that the win32 tests can share one registry.
  std::string uniqueLog() const {
    return "VmTest" + std::filesystem::path(dir.path()).filename().string();
  }
  std::string messageModulePath() const {
#ifdef _WIN32
    return testsupport::binDir() + "\\vm-test-messages.dll";
#else
    return testsupport::sourceDir() + "/tests/support/test_messages.mc";
#endif
  }

  agent::AgentConfig config;
  // The renderer follows later changes to config, which lets a test switch modes between two
  // calls. The description file does not have to exist.
  agent::EventRenderer renderer{config, dir.file("QX-sysmsg.dat")};
};

TEST_F(Rendering, WithoutMessageFile) {
  // The event number shown is the low 16 bits of the ID, so 0x40000001 gives 1. Log and source
  // names get a capital first letter, and runs of white space shrink to one space. In event 560
  // the codes are replaced after joining, so a repeat in the second string stays.
  struct Case {
    const char* log;
    std::string source;
    std::uint32_t id;
    std::vector<std::u16string> strings;
    std::string text;
  } cases[] = {
      {"Application", "src", 0x40000001, {u"alpha", u"beta"}, "Application 1: Src: alpha beta "},
      {"application", "Src", 7, {}, "Application 7: Src: No data available."},
      {"Security", "Security", 560, {u"%%4416 %%4417", u"%%4416"}, "Security 560: Security: ReadData WriteData %%4416 "},
      {"System", "1st", 9, {u"a\tb  c"}, "System 9: 1st: a b c "},
      // Source names are kept to 99 characters.
      {"System", std::string(98, 's'), 9, {u"x"}, "System 9: S" + std::string(97, 's') + ": x "},
      {"System", std::string(99, 's'), 9, {u"x"}, "System 9: S" + std::string(98, 's') + ": x "},
      {"System", std::string(100, 's'), 9, {u"x"}, "System 9: S" + std::string(98, 's') + ": x "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(k.text, render(k.log, platform::utf16FromUtf8(k.source), k.id, k.strings));
  }
}

TEST_F(Rendering, JoinedStringsStopBelow1024Characters) {
  // The second string would bring the total to 1102: it and all after it are left out.
  std::string t = render("Application", u"Src", 1, {std::u16string(600, u'a'), std::u16string(500, u'b'), u"c"});
  EXPECT_EQ("Application 1: Src: " + std::string(600, 'a') + " ", t);
  // Each string brings a space with it. 1021 + 1 makes 1022, and "b " would bring that to 1024,
  // which is no longer below the limit.
  t = render("Application", u"Src", 1, {std::u16string(1021, u'a'), u"b"});
  EXPECT_EQ("Application 1: Src: " + std::string(1021, 'a') + " ", t);
  // With its space this string alone reaches 1024. It is left out, and with no string left the
  // text says that there is no data.
  t = render("Application", u"Src", 1, {std::u16string(1023, u'a')});
  EXPECT_EQ("Application 1: Src: No data available.", t);
}

TEST_F(Rendering, AtMost63InsertionStrings) {
  std::vector<std::u16string> strings;
  // One more than is rendered. A record with 64 strings is still accepted by the monitor, but its
  // last string does not appear in the text.
  for (int i = 0; i < 64; ++i) strings.push_back(u"s");
  std::string t = render("Application", u"Src", 1, strings);
  std::string expected = "Application 1: Src: ";
  for (int i = 0; i < 63; ++i) expected += "s ";
  EXPECT_EQ(expected, t);
}

TEST_F(Rendering, UnicodeModeEscapesAndWrapsWideCharacters) {
  config.settings.unicode = true;
  // Only a string that contains an escape is wrapped, and then as a whole, including its plain x.
  // The source name is escaped in the same way but not wrapped.
  EXPECT_EQ("Application 1: S\xe9rvice: plain cs://uni(x[4e][2d])// ",
            render("Application", u"s\u00e9rvice", 1, {u"plain", u"x\u4e2d"}));
  EXPECT_EQ("Application 1: [4e][2d]: No data available.", render("Application", u"\u4e2d", 1, {}));
}

// RFC 5424 messages carry UTF-8: the wide record's characters are kept as
// they are, in Unicode mode too, and nothing is wrapped.
TEST_F(Rendering, Rfc5424FormatRendersWideRecordsInUtf8) {
  config.settings.messageFormat = agent::MessageFormat::Rfc5424;
  for (bool unicode : {false, true}) {
    config.settings.unicode = unicode;
    EXPECT_EQ("Application 1: S\xc3\xa9rvice: plain x\xe4\xb8\xad ",
              render("Application", u"s\u00e9rvice", 1, {u"plain", u"x\u4e2d"}));
  }
}

TEST_F(Rendering, Descriptions) {
  // Keys are kept to 48 characters and descriptions to 1022: log names of 45
  // and 46 characters with ".5" make keys of 47 and 48 characters, and
  // "<46 characters>.51" is kept as the 48-character key of event 5.
  const std::string log45 = "L" + std::string(44, 'f');
  const std::string log46 = "L" + std::string(45, 'g');
  const std::string log46b = "L" + std::string(45, 'h');
  const std::string log46c = "L" + std::string(45, 'k');
  // Besides the length limits, the file has a key without a description, a blank line, a tab as
  // separator, trailing blanks, a repeated key and a last line without a line feed.
  testsupport::writeFile(dir.file("QX-sysmsg.dat"),
                         "Security.528 User logon  \r\n"
                         "security.529 lower-case key\n"
                         "Security.530\n"
                         "  \n"
                         "Security.531\tTabbed description\n"
                         "Security.528 second entry for the key\n" +
                             log45 + ".5 key of 47\n" + log46 + ".5 key of 48\n" + log46b + ".51 key of 49\n" +
                             "Security.600 " + std::string(1021, 'a') + "\n" + "Security.601 " +
                             std::string(1022, 'b') + "\n" + "Security.602 " + std::string(1023, 'c') + "\n" +
                             log46c + ".5" + std::string(1024, 'd') + " description after a long key\n" +
                             "Application.1 last line without line feed");
  // The first entry for a key wins. The description is put before the strings unless they already
  // contain it, as "User logon by admin" does. Log names are matched with their case, before the
  // first letter is made a capital, so security finds its own entry and Security does not.
  struct Case {
    std::string log;
    std::uint32_t id;
    std::vector<std::u16string> strings;
    std::string text;
  } cases[] = {
      {log45, 5, {u"x"}, log45 + " 5: Security: key of 47 - x "},
      {log46, 5, {u"x"}, log46 + " 5: Security: key of 48 - x "},
      {log46b, 5, {u"x"}, log46b + " 5: Security: key of 49 - x "},
      {log46b, 51, {u"x"}, log46b + " 51: Security: x "},
      {log46c, 5, {u"x"}, log46c + " 5: Security: description after a long key - x "},
      {"Security", 600, {u"x"}, "Security 600: Security: " + std::string(1021, 'a') + " - x "},
      {"Security", 601, {u"x"}, "Security 601: Security: " + std::string(1022, 'b') + " - x "},
      {"Security", 602, {u"x"}, "Security 602: Security: " + std::string(1022, 'c') + " - x "},
      {"Security", 528, {u"admin"}, "Security 528: Security: User logon - admin "},
      {"Security", 528, {u"User logon by admin"}, "Security 528: Security: User logon by admin "},
      {"Security", 529, {u"x"}, "Security 529: Security: x "},
      {"security", 529, {u"x"}, "Security 529: Security: lower-case key - x "},
      {"Security", 530, {u"x"}, "Security 530: Security: x "},
      {"Security", 531, {u"x"}, "Security 531: Security: Tabbed description - x "},
      {"Application", 1, {u"x"}, "Application 1: Security: last line without line feed - x "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(k.text, render(k.log, u"Security", k.id, k.strings));
  }
}

TEST_F(Rendering, DescriptionFileEditedWhileRunning) {
  const std::string file = dir.file("QX-sysmsg.dat");
  // There is no description file yet. Its absence must not be remembered, since the entry written
  // next has to be found without a restart.
  EXPECT_EQ("Security 528: Security: x ", render("Security", u"Security", 528, {u"x"}));
  testsupport::writeFile(file, "Security.528 First\n");
  EXPECT_EQ("Security 528: Security: First - x ", render("Security", u"Security", 528, {u"x"}));
  testsupport::writeFile(file, "Security.528 Second\n");
  auto t = std::filesystem::last_write_time(file);
  // Both versions may be written within one tick of the file time. Moving the time forward makes
  // the change visible whatever the resolution of the file system.
  std::filesystem::last_write_time(file, t + std::chrono::seconds(5));
  EXPECT_EQ("Security 528: Security: Second - x ", render("Security", u"Security", 528, {u"x"}));
  std::filesystem::remove(file);
  // Once the file is gone, the descriptions read from it earlier must not be used any more.
  EXPECT_EQ("Security 528: Security: x ", render("Security", u"Security", 528, {u"x"}));
}

TEST_F(Rendering, WithMessageModule) {
  const std::string log = uniqueLog();
  platform::setEnv("VM_TEST_MODULES", messageModulePath());
  // The first path does not exist and is passed over; the second is expanded.
  addSource(log, "Svc", dir.file("absent.mc") + ";%VM_TEST_MODULES%");
  std::string logName = log;
  // The text comes from the module with the strings put in, and is then cleaned. Outside the UTF-8
  // format the e9 takes the following space into its escape, which gives caf[e9][20]service.
  struct Case {
    std::uint32_t id;
    std::vector<std::u16string> strings;
    std::string message;
  } cases[] = {
      {1000, {u"Spooler", u"running"}, "The Spooler service entered the running state. "},
      {1001, {u"q"}, "Tab percent% stop. bang! quoteq missing[]"},
      {0xcfff03ea, {u"C:", u"gone"}, "Disk C: failed: gone "},
      {1000, {u"caf\u00e9", u"x\x01"}, "The caf[e9][20]service entered the x[01] state. "},
      // No such message: the strings stand in for it.
      {4242, {u"alpha", u"beta"}, "alpha beta "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    // 0xcfff03ea is shown as its low half, 0x03ea, which is 1002. The upper bits do not appear in
    // the text.
    EXPECT_EQ(logName + " " + std::to_string(k.id & 0xffff) + ": Svc: " + k.message,
              render(logName, u"Svc", k.id, k.strings));
  }
  // The access codes come in through the insertion strings, so they can only be replaced once the
  // message is put together. Here too the second %%4416 stays.
  EXPECT_EQ(logName + " 560: Svc: Object Open: f Accesses: ReadData WriteData %%4416 ",
            render(logName, u"Svc", 560, {u"f", u"%%4416 %%4417 %%4416"}));
  // In UTF-8 the message module's text and the strings keep every character.
  config.settings.messageFormat = agent::MessageFormat::Rfc5424;
  // UTF-8 keeps the characters, but control characters are still escaped, as the [01] shows.
  EXPECT_EQ(logName + " 1000: Svc: The caf\xc3\xa9 \xe4\xb8\xad service entered the x[01] state. ",
            render(logName, u"Svc", 1000, {u"caf\u00e9 \u4e2d", u"x\x01"}));
}

TEST_F(Rendering, DamagedRecordsNeverReadPastTheirLength) {
  // Records with random bytes in their fixed part and strings (the sanitizer
  // build would report any read beyond the buffer).
  std::mt19937 random(5);
  const std::vector<unsigned char> good = makeRecord(u"Src", 1, {u"one", u"two", u"three"}, false);
  for (bool unicode : {false, true}) {
    config.settings.unicode = unicode;
    for (int i = 0; i < 2000; ++i) {
      std::vector<unsigned char> r = good;
      for (int n = 0; n < 6; ++n) r[random() % r.size()] = static_cast<unsigned char>(random());
      // Every third record is also cut short, to a length from 56, its fixed part, up to one byte
      // less than before. Offsets and lengths inside it may then point beyond its end.
      if (i % 3 == 0) r.resize(56 + random() % (r.size() - 56));
      std::string text = renderer.render("Application", r.data(), r.size());
      // Whatever the damage, the text must stay within its maximum and begin with the log name,
      // which comes from the caller and not from the record.
      EXPECT_LE(text.size(), agent::kEventTextMax);
      EXPECT_EQ(0u, text.rfind("Application ", 0));
    }
  }
}

}  // namespace
