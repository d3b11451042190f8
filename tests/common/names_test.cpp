#include "common/names.h"

#include <gtest/gtest.h>

namespace {

struct Normalised {
  const char* value;
  const char* expected;
};

TEST(FacilityNormalisation, TableOfCases) {
  const Normalised cases[] = {
      {"6", "printer"},   {"printer", "printer"}, {"5", "internal"}, {"15", "clock"},
      {"clock", "clock"}, {"8", "network"},       {"23", "local7"},  {"24", "INVALID"},
      {"-1", "INVALID"},  {"other", "other"},     {"", "kernel"},    {"+3", "system"},
      {"sec", "security"}, {"loc*3", "local3"},   {"lo", "lock"},    {"auto", "auto"},
      {"disabled", "disabled"}, {"dis", "disabled"}, {"LOCAL5", "local5"}, {"zzz", "INVALID"},
      {"12ab", "INVALID"}, {"-", "kernel"}, {"u", "user"},
  };
  for (const Normalised& c : cases) {
    EXPECT_EQ(common::normalizeFacility(c.value), c.expected) << "value '" << c.value << "'";
  }
}

TEST(SeverityNormalisation, TableOfCases) {
  const Normalised cases[] = {
      {"dis", "disabled"}, {"Disabled", "disabled"}, {"-3", "disabled"}, {"8", "INVALID"},
      {"0", "emergency"},  {"7", "debug"},           {"", "emergency"},  {"warn", "warning"},
      {"crit", "critical"}, {"auto", "auto"},        {"ERR", "error"},   {"e", "debug"},
      {"xyz", "INVALID"},  {"9", "INVALID"},          {"DISCO", "disabled"}, {"in", "info"},
  };
  for (const Normalised& c : cases) {
    EXPECT_EQ(common::normalizeSeverity(c.value), c.expected) << "value '" << c.value << "'";
  }
}

TEST(Validity, DisabledSeverityIsFiveLettersInAnyCase) {
  const struct {
    const char* name;
    bool disabled;
  } cases[] = {{"disabled", true}, {"DISAB", true}, {"Disabled!", true}, {"disa", false},
               {"dis", false},     {"", false},     {"debug", false},    {" disabled", false}};
  for (const auto& c : cases) EXPECT_EQ(common::isDisabledSeverity(c.name), c.disabled) << c.name;
}

TEST(Validity, FacilityNamesCompareExactly) {
  for (const char* n : common::kFacilityNames) EXPECT_TRUE(common::isValidFacility(n)) << n;
  EXPECT_FALSE(common::isValidFacility("Printer"));
  EXPECT_FALSE(common::isValidFacility("INVALID"));
  EXPECT_FALSE(common::isValidFacility(""));
}

TEST(Validity, SeverityNamesAndDisab) {
  for (const char* n : common::kSeverityNames) EXPECT_TRUE(common::isValidSeverity(n)) << n;
  EXPECT_TRUE(common::isValidSeverity("DISABxyz"));
  EXPECT_FALSE(common::isValidSeverity("Info"));
  EXPECT_FALSE(common::isValidSeverity("dis"));
  EXPECT_FALSE(common::isValidSeverity("INVALID"));
}

TEST(FacilityNumber, TableOfCases) {
  const struct {
    const char* name;
    int number;
  } cases[] = {
      {"printer", 6}, {"internal", 5}, {"clock", 15}, {"network", 8}, {"other", 24},
      {"auto", 10},   {"disabled", 1}, {"local5", 21}, {"LOCAL5", 21}, {"kernel", 0},
      {"uucp", 8},    {"CLOCKWORK", 15}, {"lock", 9},  {"local0", 16}, {"local7", 23},
      {"xyz", 1},     {"", 1},           {"my-sys", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(common::facilityNumber(c.name), c.number) << c.name;
  for (int i = 0; i <= 24; ++i) EXPECT_EQ(common::facilityNumber(common::kFacilityNames[i]), i);
}

TEST(SeverityNumber, TableOfCases) {
  const struct {
    const char* name;
    int number;
  } cases[] = {
      {"auto", 7},  {"warning", 4}, {"Disabled", -1}, {"emergency", 0}, {"alert", 1},
      {"critical", 2}, {"error", 3}, {"notice", 5},   {"info", 6},      {"debug", 7},
      {"ERRor", 3}, {"in", 7},      {"", 7},          {"disab", -1},    {"disa", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(common::severityNumber(c.name), c.number) << c.name;
}

TEST(Priority, FacilityTimesEightPlusSeverity) {
  auto priority = [](const char* f, const char* s) {
    return common::facilityNumber(f) * 8 + common::severityNumber(s);
  };
  EXPECT_EQ(priority("user", "info"), 14);
  EXPECT_EQ(priority("internal", "error"), 43);
  EXPECT_EQ(priority("clock", "debug"), 127);
  EXPECT_EQ(priority("local1", "notice"), 141);
}

}  // namespace
