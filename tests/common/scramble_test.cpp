#include "common/scramble.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "test_support.h"

namespace {

using testsupport::FakeClock;

TEST(Scramble, RoundTripsTextsOfEveryLength) {
  FakeClock clock;
  const std::size_t lengths[] = {0, 1, 16, 17, common::kMaxScrambleText};
  for (std::size_t n : lengths) {
    std::string text;
    for (std::size_t k = 0; k < n; ++k) text += static_cast<char>(' ' + k % 95);
    std::string s = common::scrambleText(text, clock);
    EXPECT_EQ(s.size(), 19 + n) << n;
    EXPECT_EQ(s.compare(0, 7, "data://"), 0) << n;
    EXPECT_EQ(common::descrambleText(s), text) << n;
    clock.advanceMs(37);
  }
}

TEST(Scramble, EmptyTextGivesTheNineteenCharacterForm) {
  FakeClock clock;
  std::string s = common::scrambleText("", clock);
  EXPECT_EQ(s.size(), 19u);
  EXPECT_EQ(common::descrambleText(s), "");
}

TEST(Scramble, CounterComesFromTheClockAndChangesTheResult) {
  FakeClock clock;
  std::string a = common::scrambleText("<14>same text", clock);
  clock.advanceMs(1);
  std::string b = common::scrambleText("<14>same text", clock);
  EXPECT_NE(a, b);
  EXPECT_EQ(common::descrambleText(a), "<14>same text");
  EXPECT_EQ(common::descrambleText(b), "<14>same text");
  // 99 milliseconds later the counter is the same again.
  clock.advanceMs(98);
  EXPECT_EQ(common::scrambleText("<14>same text", clock), a);
}

TEST(Scramble, EveryCounterValueRoundTrips) {
  FakeClock clock(0);
  for (int r = 0; r < 99; ++r) {
    std::string s = common::scrambleText("counter", clock);
    EXPECT_EQ(common::descrambleText(s), "counter") << r;
    clock.advanceMs(1);
  }
}

TEST(Scramble, LongerTextsAreCut) {
  FakeClock clock;
  std::string text(common::kMaxScrambleText + 10, 'x');
  EXPECT_EQ(common::descrambleText(common::scrambleText(text, clock)),
            std::string(common::kMaxScrambleText, 'x'));
}

TEST(Scramble, ZeroBytesInTheScrambledFormAreKept) {
  // Every byte value, so that some text character equals its masked key
  // character and scrambles to a zero byte; nothing after it may be lost.
  FakeClock clock;
  std::string text;
  for (int k = 1; k < 256; ++k) text += static_cast<char>(k);
  int withZero = 0;
  for (int r = 0; r < 99; ++r) {
    std::string s = common::scrambleText(text, clock);
    ASSERT_EQ(s.size(), 19 + text.size());
    if (s.find('\0', 19) != std::string::npos) ++withZero;
    EXPECT_EQ(common::descrambleText(s), text);
    clock.advanceMs(1);
  }
  EXPECT_GT(withZero, 0);
}

TEST(Scramble, PrintableTextsGiveNoZeroByteOrLineEnd) {
  // Receivers read the scrambled text up to a zero byte or a line end.
  FakeClock clock;
  std::string text;
  for (int k = 0x20; k < 0x7f; ++k) text += static_cast<char>(k);
  for (int r = 0; r < 99; ++r) {
    std::string s = common::scrambleText(text, clock);
    EXPECT_EQ(s.find_first_of(std::string("\0\n\r", 3)), std::string::npos) << r;
    clock.advanceMs(1);
  }
}

TEST(Descramble, TextsThatAreNotScrambledPassUnchanged) {
  const char* cases[] = {"", "d", "data:/", "<14>hello", "DATA://abc", " data://x", "cdat://5f00"};
  for (const char* c : cases) EXPECT_EQ(common::descrambleText(c), c) << c;
}

TEST(Descramble, AnotherKeyTextGivesTheFailureText) {
  FakeClock clock;
  std::string s = common::scrambleText("<14>secret", clock, "another key text of any length!");
  EXPECT_EQ(common::descrambleText(s), common::kDescrambleFailureText);
  EXPECT_EQ(common::descrambleText(s, "another key text of any length!"), "<14>secret");
  EXPECT_EQ(std::string(common::kDescrambleFailureText), "Authentication failure. Check remote cipher key.");
}

TEST(Descramble, BadInputGivesTheFailureText) {
  FakeClock clock;
  std::string good = common::scrambleText("", clock);
  std::string withZero = good;
  withZero[12] = '\0';
  const std::string cases[] = {
      "data://",                         // no counter
      "data://1",                        // half a counter
      "data://12",                       // no marker
      "data://12abc",                    // marker too short
      good.substr(0, 18),                // one character short of the marker
      "data://xx0123456789abcdef",       // non-digit counter
      "data://-9" + good.substr(9),      // signed counter
      std::string("data://\0\0", 9) + good.substr(9),
      withZero,
  };
  for (const auto& c : cases) EXPECT_EQ(common::descrambleText(c), common::kDescrambleFailureText) << c;
}

TEST(Descramble, KeyTextSettingIsReadByEveryCall) {
  FakeClock clock;
  std::string s = common::scrambleText("<14>x", clock);
  ASSERT_TRUE(platform::setEnv("VORMETTA_SCRAMBLER_KEY", "shared by all ends"));
  EXPECT_EQ(common::scramblerKeyText(), "shared by all ends");
  EXPECT_EQ(common::descrambleText(s), common::kDescrambleFailureText);
  EXPECT_EQ(common::descrambleText(common::scrambleText("<14>x", clock)), "<14>x");
  // An empty value counts as not set.
  ASSERT_TRUE(platform::setEnv("VORMETTA_SCRAMBLER_KEY", ""));
  EXPECT_EQ(common::descrambleText(s), "<14>x");
  EXPECT_EQ(common::scramblerKeyText().size(), 73u);
}

// Known answers worked out by hand from the format, so that a change of the
// formula (start position, mask, marker, counter digits) cannot pass by
// descrambling with the same changed code. With the key text "ABCDE" the
// masked key characters are 1 2 3 4 5. "hi" at 5 ms: r = 5, digits "05";
// X("05", 0) starts at (0 + 2) mod 5 = 2: '0'^3 '5'^4 = "31". The body
// "Fk.M(#R5K<hi" (12 characters) starts at (5 + 12) mod 5 = 2:
// F^3 k^4 .^5 M^1 (^2 #^3 R^4 5^5 K^1 <^2 h^3 i^4 = "Eo+L* V0J>km".
TEST(Scramble, KnownAnswers) {
  const struct {
    const char* key;
    long long ms;
    std::string text;
    std::string scrambled;
  } cases[] = {
      {"ABCDE", 5, "hi", "data://31Eo+L* V0J>km"},
      {"ABCDE", 0, "<14>abc", "data://34Eo+L* V0J>?51?cag"},
      {"ABCDE", 98, "<14>abc", "data://:<Gi-I-\"P6O9=37:dca"},
      {"ABCDE", 99 + 5, "hi", "data://31Eo+L* V0J>km"},  // the counter is the milliseconds modulo 99
      {"A", 7, "", "data://16Gj/L)\"S4J="},  // one key character: every byte ^1
  };
  for (const auto& c : cases) {
    FakeClock clock(0);
    clock.advanceMs(c.ms);
    EXPECT_EQ(common::scrambleText(c.text, clock, c.key), c.scrambled) << c.key << " " << c.ms;
    EXPECT_EQ(common::descrambleText(c.scrambled, c.key), c.text) << c.scrambled;
  }
  EXPECT_EQ(common::keyedXor("ab", 0, "ABCDE"), "bf");  // starts at (0 + 2) mod 5: a^3 b^4
  EXPECT_EQ(common::keyedXor("ab", 4, "ABCDE"), "ca");  // starts at (4 + 2) mod 5 = 1: a^2 b^3
}

// The format written out again, independently of the code under test, with
// the values every receiving server holds: the built-in key text, the mask
// 0x1F and the marker "Fk.M(#R5K<".
std::string referenceXor(const std::string& s, long long n, const std::string& key) {
  std::string out;
  std::size_t pos = static_cast<std::size_t>((n + static_cast<long long>(s.size())) % static_cast<long long>(key.size()));
  for (char c : s) {
    out += static_cast<char>(c ^ (key[pos] & 0x1F));
    pos = (pos + 1) % key.size();
  }
  return out;
}

std::string referenceScramble(const std::string& text, long long ms, const std::string& key) {
  const long long r = ms % 99;
  const std::string digits = {static_cast<char>('0' + r / 10), static_cast<char>('0' + r % 10)};
  return "data://" + referenceXor(digits, 0, key) + referenceXor("Fk.M(#R5K<" + text, r, key);
}

TEST(Scramble, MatchesTheFormatWithTheBuiltInKeyText) {
  const std::string builtIn = "PtY_gj)mU/h$Bel31iEl+2h-pC[[/h./YgCf,rL1s*p.N,~xn/.]yVm+i-h>A#~)2O7/6UMFx";
  ASSERT_EQ(common::scramblerKeyText(), builtIn);
  const std::size_t lengths[] = {0, 1, 62, 63, 64, 72, 73, 74, 300};
  for (std::size_t n : lengths) {
    std::string text;
    for (std::size_t k = 0; k < n; ++k) text += static_cast<char>(' ' + (k * 7) % 95);
    FakeClock clock(0);
    for (long long ms = 0; ms < 99; ++ms) {
      const std::string expected = referenceScramble(text, ms, builtIn);
      ASSERT_EQ(common::scrambleText(text, clock), expected) << n << " " << ms;
      ASSERT_EQ(common::descrambleText(expected), text) << n << " " << ms;
      clock.advanceMs(1);
    }
  }
}

TEST(KeyedXor, UndoesItselfWithTheSameOffset) {
  const std::string key = common::scramblerKeyText();
  const long long offsets[] = {0, 1, 72, 73, 98, -5, 1000000};
  for (long long n : offsets) {
    std::string x = common::keyedXor("The quick brown fox", n, key);
    EXPECT_EQ(x.size(), 19u);
    EXPECT_EQ(common::keyedXor(x, n, key), "The quick brown fox") << n;
  }
  // The offset and the length choose the starting key position.
  EXPECT_EQ(common::keyedXor("ab", 0, key), common::keyedXor("ab", 73, key));
  EXPECT_NE(common::keyedXor("ab", 0, key), common::keyedXor("ab", 1, key));
}

}  // namespace
