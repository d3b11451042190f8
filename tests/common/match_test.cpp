#include "common/match.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
  const char* pattern;
  const char* text;
  bool keyword;  // expected keywordMatch
  bool textual;  // expected textMatch
};

const MatchCase kCases[] = {
    {"int", "printer", true, true},
    {"sys", "SYSTEM", true, true},
    {"SYS", "system", true, true},
    {"aab", "aaab", false, true},  // keyword match does not back-track
    {"^a*c", "abc", false, true},  // keyword anchor outlives "*"; text match's ends at it
    {"^err", "Error 5", true, true},
    {"^err", "An error", false, false},
    {"l*0", "local0", true, true},
    {"l*0", "local1", false, false},
    {"[??]", "a[4e]b", true, true},
    {"", "anything", true, true},
    {"", "", true, true},
    {"a", "", false, false},
    {"?", "x", true, true},
    {"a?c", "abc", true, true},
    {"a?c", "ac", false, false},
    {"*", "x", true, true},
    {"x*", "x", false, false},  // a trailing "*" is not used up at the text end
    {"*x", "abx", true, true},
    {"a*d", "abcd", true, true},
    {"a*d", "abc", false, false},
    {"?", "?", true, true},
    {"*", "*", true, true},
    {"\xe9", "\xc9", false, false},  // only A-Z fold
    {"\xe9t\xe9", "l'\xe9t\xe9", true, true},
    {" start", "Service start", true, true},
    {" start", "starting", false, true},
    {" start", "restart", false, false},
    {"done ", "all done", false, true},
    {"done ", "doneness", false, false},
    {"done ", "done now", true, true},
    {" fail", "fail now", false, true},
    {" fail", "it failed", true, true},
    {"fail ", "it fail", false, true},
    {"fail ", "fail now", true, true},
    {"^Service", "service started", true, true},
    {"^10.1.2.", "10.1.2.77", true, true},
    {"^10.1.2.", "110.1.2.77", false, false},
};

TEST(KeywordMatch, TableOfCases) {
  for (const MatchCase& c : kCases) {
    EXPECT_EQ(common::keywordMatch(c.pattern, c.text), c.keyword)
        << "pattern '" << c.pattern << "' text '" << c.text << "'";
  }
}

TEST(TextMatch, TableOfCases) {
  for (const MatchCase& c : kCases) {
    EXPECT_EQ(common::textMatch(c.pattern, c.text), c.textual)
        << "pattern '" << c.pattern << "' text '" << c.text << "'";
  }
}

TEST(Match, AbsentInputsNeverMatch) {
  EXPECT_FALSE(common::keywordMatch(nullptr, "x"));
  EXPECT_FALSE(common::keywordMatch("x", nullptr));
  EXPECT_FALSE(common::textMatch(nullptr, "x"));
  EXPECT_FALSE(common::textMatch("x", nullptr));
}

TEST(KeywordMatch, RestartPointComparesTheFailingCharacterAgain) {
  // After a mismatch the pattern restarts, and the text character that
  // failed is compared with the pattern's first character at once.
  EXPECT_TRUE(common::keywordMatch("ab", "aab"));
  EXPECT_TRUE(common::keywordMatch("ab", "xab"));
  // After "*" the restart point is the rest of the pattern.
  EXPECT_TRUE(common::keywordMatch("x*ab", "x-ab"));
  EXPECT_FALSE(common::keywordMatch("x*aab", "x-aaab"));
}

TEST(TextMatch, StarEndsTheAnchor) {
  EXPECT_TRUE(common::textMatch("^a*c", "abbbc"));
  EXPECT_FALSE(common::textMatch("^b*c", "abc"));
}

}  // namespace
