/*
 * Checks how a key file becomes a cipher key: its third line is taken, decoded if it starts with
 * "//", and split into a date and a key text, and both must be non-empty for the key to count as
 * loaded. Hand-made encoded lines pin the format, while round trips tie the writer functions to
 * the reader. Decoding depends on a key-line key text that one test replaces through the process
 * environment and must put back for the tests after it.
 */
#include "common/key_file.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "test_support.h"

namespace {

using testsupport::FakeClock;
using testsupport::writeFile;

class KeyFile : public testsupport::TempDirTest {
 protected:
  // Each call overwrites the same file, so a test can load many contents in turn without one case
  // affecting the next.
  common::CipherKey load(const std::string& content) {
    writeFile(dir.file("QX-sysmsg.key"), content);
    return common::loadKeyFile(dir.file("QX-sysmsg.key"));
  }
};

TEST(KeyLine, DecodesAnEncodedLine) {
  // Made by hand with the built-in key-line key text: start value 0x44,
  // 5 characters; "4" and "3" stand for the vowels "U" and "I".
  EXPECT_EQ(common::decodeKeyLine("//XBZ4HTWYSFDMTWN3"), "k1 ab");
  // The same line with the vowels left as letters; the decoder takes both forms.
  EXPECT_EQ(common::decodeKeyLine("//XBZUHTWYSFDMTWNI"), "k1 ab");
  // Lines without "//" are taken as they are, cut at 499 characters.
  EXPECT_EQ(common::decodeKeyLine("5f5e1000 plain"), "5f5e1000 plain");
  EXPECT_EQ(common::decodeKeyLine(std::string(600, 'p')).size(), 499u);
}

// The 255-character text needs 2 + 6 + 2 * 255 = 518 characters when encoded, so the 499-character
// cut of plain lines must not apply to lines with "//".
TEST(KeyLine, WrittenLinesDecodeBack) {
  // The start values run from 0 to 0xffff, and the bytes from 0x80 up would show a sign extension.
  // The third text is the longest date and key text with their blank, 38 + 1 + 38 = 77 characters.
  const struct {
    std::string text;
    unsigned start;
  } cases[] = {{"5f5e1000 k", 0},
               {"6759a2c4 a key text with blanks", 0x1234},
               {std::string(38, 'd') + " " + std::string(38, 'K'), 0xffff},
               {std::string("\x01\x7f\x80\xff", 4), 77},
               {std::string(255, 'z'), 3}};
  for (const auto& c : cases) {
    std::string line;
    ASSERT_TRUE(common::encodeKeyLine(c.text, c.start, &line));
    EXPECT_EQ(line.compare(0, 2, "//"), 0);
    EXPECT_EQ(common::decodeKeyLine(line), c.text) << line;
  }
  std::string line;
  // One character more than the longest text is refused, not cut.
  EXPECT_FALSE(common::encodeKeyLine(std::string(256, 'z'), 0, &line));
}

TEST(KeyLine, WriterUsesDigitsForVowels) {
  std::string line;
  ASSERT_TRUE(common::encodeKeyLine("k1 ab", 0x44, &line));
  // The other digit of each vowel than the hand-made line above uses.
  EXPECT_EQ(line, "//XBZ7HTWYSFDMTWN5");
  EXPECT_EQ(common::decodeKeyLine(line), "k1 ab");
}

TEST(KeyLine, BadEncodedLinesStopQuietly) {
  std::string good;
  ASSERT_TRUE(common::encodeKeyLine("5f5e1000 secret", 9, &good));
  // After "//" come four characters for the start value, two for the count and then one pair per
  // character. Decoding keeps what it has up to the first missing or bad pair: with "#M" as the
  // third pair the result is "k1", although good pairs follow.
  const struct {
    std::string line;
    std::string decoded;
  } cases[] = {
      {"//", ""},
      {"//XBZ", ""},                                 // header cut short
      {"//XBZ4HTWYSFDMTWN", "k1 a"},                 // odd length: the half pair is dropped
      {"//XBZ4HT", ""},                              // count 5, no pairs
      {"//XBZ4HTWY", "k"},                           // count 5, one pair
      {"//XBZ4HTWYSF#MTWN3", "k1"},                  // a non-letter in a pair
      {good.substr(0, good.size() - 2), "5f5e1000 secre"},
  };
  for (const auto& c : cases) EXPECT_EQ(common::decodeKeyLine(c.line), c.decoded) << c.line;
  // Binary and over-long lines decode to something short without reading past them.
  std::string binary;
  // As 7 is odd, k * 7 runs through all 256 byte values every 256 steps, zero and line feed among
  // them.
  for (int k = 0; k < 4096; ++k) binary += static_cast<char>(k * 7);
  EXPECT_LE(common::decodeKeyLine("//" + binary).size(), 255u);
  EXPECT_LE(common::decodeKeyLine("//" + std::string(4996, 'Q')).size(), 255u);
}

TEST(KeyLine, KeyLineKeySetting) {
  std::string line;
  ASSERT_TRUE(common::encodeKeyLine("5f5e1000 secret", 1, &line));
  ASSERT_TRUE(platform::setEnv("VORMETTA_KEYLINE_KEY", "another key-line key"));
  EXPECT_EQ(common::keyLineKeyText(), "another key-line key");
  // A wrong key-line key gives other text and no error, so a caller can't tell from the decoding
  // that the key was wrong.
  EXPECT_NE(common::decodeKeyLine(line), "5f5e1000 secret");
  std::string other;
  ASSERT_TRUE(common::encodeKeyLine("5f5e1000 secret", 1, &other));
  EXPECT_EQ(common::decodeKeyLine(other), "5f5e1000 secret");
  // The environment belongs to the whole process, so the setting has to be undone here; later
  // tests use the built-in key text.
  ASSERT_TRUE(platform::setEnv("VORMETTA_KEYLINE_KEY", ""));
  EXPECT_EQ(common::keyLineKeyText().size(), 57u);
  EXPECT_EQ(common::decodeKeyLine(line), "5f5e1000 secret");
}

TEST(KeyText, SplitsDateAndKeyText) {
  // The date ends at the first blank or after 38 characters, one character is skipped, and up to
  // 38 more form the key text. A second blank therefore belongs to the text, and of 40 characters
  // without a blank 38 go to the date and the 40th to the text.
  const struct {
    std::string decoded;
    std::string date;
    std::string text;
    bool loaded;
  } cases[] = {
      {"5f5e1000 secret", "5f5e1000", "secret", true},
      {"5f5e1000 two words", "5f5e1000", "two words", true},
      {"5f5e1000  lead", "5f5e1000", " lead", true},
      {"5f5e1000 " + std::string(40, 'k'), "5f5e1000", std::string(38, 'k'), true},
      {std::string(40, 'd'), std::string(38, 'd'), "d", true},  // no blank: the 39th is skipped
      {std::string(38, 'd') + " key", std::string(38, 'd'), "key", true},
      {"nokey", "nokey", "", false},
      {"5f5e1000 ", "5f5e1000", "", false},
      {" key", "", "key", false},
      {"", "", "", false},
  };
  for (const auto& c : cases) {
    common::CipherKey key = common::cipherKeyFromText(c.decoded);
    EXPECT_EQ(key.date, c.date) << c.decoded;
    EXPECT_EQ(key.text, c.text) << c.decoded;
    EXPECT_EQ(key.loaded(), c.loaded) << c.decoded;
  }
}

TEST_F(KeyFile, WrittenFileLoadsBack) {
  const struct {
    std::string date;
    std::string text;
  } cases[] = {{"5f5e1000", "k"}, {"6759A2C4", "a key text with blanks"},
               {std::string(38, 'f'), std::string(38, '~')}};
  for (const auto& c : cases) {
    std::string content;
    ASSERT_TRUE(common::keyFileText(c.date, c.text, 0x2a, &content));
    common::CipherKey key = load(content);
    EXPECT_EQ(key.date, c.date);
    EXPECT_EQ(key.text, c.text);
    EXPECT_TRUE(key.loaded());
  }
  std::string content;
  // The writer refuses what would not load back unchanged: an empty part leaves the key not
  // loaded, a blank would end the date early at "5f", and a 39th character would be lost.
  EXPECT_FALSE(common::keyFileText("", "k", 0, &content));
  EXPECT_FALSE(common::keyFileText("5f5e1000", "", 0, &content));
  EXPECT_FALSE(common::keyFileText("5f 5e", "k", 0, &content));
  EXPECT_FALSE(common::keyFileText("5f\n5e", "k", 0, &content));
  EXPECT_FALSE(common::keyFileText(std::string(39, 'f'), "k", 0, &content));
  EXPECT_FALSE(common::keyFileText("5f5e1000", std::string(39, 'k'), 0, &content));
}

TEST_F(KeyFile, OnlyTheThirdLineCounts) {
  // Plain third lines are accepted too. Valid keys on the first two lines don't make up for an
  // empty third one, and a carriage return doesn't get into the text. In the last row the third
  // line ends in two zero bytes, which are not part of the text.
  const struct {
    std::string content;
    bool loaded;
    std::string text;
  } cases[] = {
      {"", false, ""},
      {"one line\n", false, ""},
      {"one\ntwo\n", false, ""},
      {"one\ntwo", false, ""},
      {"one\ntwo\n5f5e1000 plain", true, "plain"},
      {"one\r\ntwo\r\n5f5e1000 plain\r\nfourth\n", true, "plain"},
      {"5f5e1000 first\n5f5e1000 second\n\n", false, ""},
      {"a\nb\n5f5e1000 " + std::string(1 << 20, 'k') + "\n", true, std::string(38, 'k')},
      {std::string("\0\xff\n\x01\n\x80\x81 \x82\0", 11), true, "\x82"},
  };
  for (const auto& c : cases) {
    common::CipherKey key = load(c.content);
    EXPECT_EQ(key.loaded(), c.loaded) << c.content.substr(0, 40);
    EXPECT_EQ(key.text, c.text) << c.content.substr(0, 40);
  }
}

TEST_F(KeyFile, MissingFileLoadsNoKey) {
  EXPECT_FALSE(common::loadKeyFile(dir.file("QX-sysmsg.key")).loaded());
  EXPECT_FALSE(common::loadKeyFile(dir.path()).loaded());  // a folder cannot be read as a file
}

TEST(KeyDate, GenerationTimeInLocalTime) {
  FakeClock clock;  // its local time is UTC
  // The date is read as hexadecimal seconds since 1970, in either case, up to the first character
  // that is no hex digit. 0x4d2b1a00 is 1294670336, which is 14984 days and 52736 seconds, hence
  // 14:38:56 on 2011/01/10.
  const struct {
    std::string date;
    std::string text;
  } cases[] = {
      {"4d2b1a00", "AES-256 Key Generation Date: 2011/01/10 14:38:56"},
      {"4D2B1A00", "AES-256 Key Generation Date: 2011/01/10 14:38:56"},
      {"0", "AES-256 Key Generation Date: 1970/01/01 00:00:00"},
      {"4d2b1a00xyz", "AES-256 Key Generation Date: 2011/01/10 14:38:56"},
      {std::string(38, 'f'), "AES-256 Key Generation Date: 2038/01/18 03:14:07"},
  };
  for (const auto& c : cases) {
    std::string text;
    EXPECT_TRUE(common::keyDateText(common::CipherKey{c.date, "k"}, clock, &text));
    EXPECT_EQ(text, c.text) << c.date;
  }
  // Starts non-empty to show that a failed call clears the output instead of leaving the old text.
  std::string text = "stale";
  EXPECT_FALSE(common::keyDateText(common::CipherKey{}, clock, &text));
  EXPECT_EQ(text, "");
}

}  // namespace
