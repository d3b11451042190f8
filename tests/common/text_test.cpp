/*
 * Checks the small text helpers and the two address functions with tables of inputs and expected
 * results. The helpers fold case, recognise and convert integers and collapse white space. The
 * strict dotted-quad test looks at form alone, while host resolution also yields a numeric address
 * and its text. The cases share no state, so a row can be added without touching the others.
 */
#include "common/text.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "common/dotted.h"
#include "test_support.h"

namespace {

// Folding is limited to ASCII: the bytes 0xc9 and 0xe9, an upper and lower case pair in Latin-1,
// stay different. A text shorter than the prefix is simply no match.
TEST(Text, CaseFoldingOnlyTouchesAtoZ) {
  EXPECT_TRUE(common::equalsNoCase("EventLog", "eventlog"));
  EXPECT_FALSE(common::equalsNoCase("\xc9", "\xe9"));
  EXPECT_FALSE(common::equalsNoCase("[", "{"));  // '[' is 'Z'+1, not a letter
  EXPECT_TRUE(common::startsWithNoCase("FOREground", "fore"));
  EXPECT_FALSE(common::startsWithNoCase("for", "fore"));
}

// The empty text and a lone sign count as integers, so a true result does not promise a digit.
// Blanks are refused anywhere, and a sign may stand only once, in front.
TEST(Text, IntegerTest) {
  const struct {
    const char* text;
    bool integer;
  } cases[] = {{"", true}, {"+", true}, {"-", true}, {"12", true}, {"-12", true}, {"+0", true},
               {"1 2", false}, {" 1", false}, {"12ab", false}, {"--1", false}, {"1-", false}};
  for (const auto& c : cases) EXPECT_EQ(common::isInteger(c.text), c.integer) << c.text;
}

// Conversion is more lenient than isInteger: leading blanks are skipped, trailing text is ignored,
// no digits give 0, and values out of range stop at INT_MAX or INT_MIN.
TEST(Text, StandardDecimalConversion) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"12ab", 12}, {"ab", 0}, {"", 0}, {"-7", -7}, {"  42", 42}, {"+5x", 5},
               {"99999999999999", INT_MAX}, {"-99999999999999", INT_MIN}};
  for (const auto& c : cases) EXPECT_EQ(common::toInt(c.text), c.value) << c.text;
}

// In the last row the 2497 letters and the first blank make up the 2498 characters examined, so
// the second blank and the "y" are lost.
TEST(Text, WhiteSpaceCollapse) {
  const struct {
    std::string text;
    bool unicode;
    std::string collapsed;
  } cases[] = {
      {"a \t\r\n b", false, "a b"},
      {"  lead and trail \t", false, " lead and trail "},
      {"v\vf\fx", false, "v f x"},
      {"v\vf\fx", true, "v\vf\fx"},  // Unicode mode narrows the set
      {"a \t\r\n b", true, "a b"},
      {"", false, ""},
      {std::string(3000, 'x'), false, std::string(2498, 'x')},  // only 2498 characters are looked at
      {std::string(2497, 'x') + "  y", false, std::string(2497, 'x') + " "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::collapseWhiteSpace(c.text, c.unicode), c.collapsed) << c.text.substr(0, 40);
  }
}

// A part may have up to three digits, leading zeros included: "001" passes while "0001" fails,
// although both mean 1.
TEST(DottedQuad, StrictForm) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"10.1.2.3", true},   {"0.0.0.0", true},  {"255.255.255.255", true},
               {"1.2.3", false},     {"0x7f.0.0.1", false}, {"256.1.1.1", false},
               {"1.2.3.4.", false},  {"1..2.3", false},  {".1.2.3", false},
               {"1.2.3.4 ", false},  {"0001.2.3.4", false}, {"001.2.3.4", true},
               {"", false},          {"a.b.c.d", false}, {"1.2.3.4x", false}};
  for (const auto& c : cases) EXPECT_EQ(common::isStrictDottedQuad(c.text), c.ok) << c.text;
}

TEST(HostResolution, AddressTextIsItsOwnDottedText) {
  const struct {
    const char* text;
    common::HostResolution result;
    std::uint32_t address;
    const char* dotted;
  } cases[] = {
      {"10.1.2.3", common::HostResolution::Resolved, 0x0a010203u, "10.1.2.3"},
      // inet_addr reads the leading zero as octal; the text stays as given.
      {"010.1.2.3", common::HostResolution::Resolved, 0x08010203u, "010.1.2.3"},
      {"127.1", common::HostResolution::InvalidAddress, 0, "unchanged"},
      {"0x7f.0.0.1", common::HostResolution::InvalidAddress, 0, "unchanged"},
      {testsupport::kUnresolvableHost, common::HostResolution::UnknownHost, 0, "unchanged"},
  };
  for (const auto& c : cases) {
    // Both outputs are preset in each round, so the failing rows show that a failure leaves the
    // caller's dotted text as it was.
    std::uint32_t address = 0;
    std::string dotted = "unchanged";
    EXPECT_EQ(common::resolveHost(c.text, &address, &dotted), c.result) << c.text;
    EXPECT_EQ(address, c.address) << c.text;
    EXPECT_EQ(dotted, c.dotted) << c.text;
  }
}

}  // namespace
