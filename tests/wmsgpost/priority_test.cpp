/*
 * Fixes the numbers that facility and severity texts stand for, first for the list items
 * themselves and then for abbreviated, misspelt and unknown texts.
 */
#include "wmsgpost/priority.h"

#include <gtest/gtest.h>

namespace {

// Facilities are listed in number order, severities in reverse: "Debug" at index 0 gives 7 and
// "Emergency" at index 7 gives 0.
TEST(Priority, EveryListItemGivesItsNumber) {
  const auto& facilities = wmsgpost::facilityItems();
  ASSERT_EQ(facilities.size(), 24u);
  for (std::size_t i = 0; i < facilities.size(); ++i) {
    EXPECT_EQ(wmsgpost::facilityNumber(facilities[i]), static_cast<int>(i)) << facilities[i];
  }
  const auto& severities = wmsgpost::severityItems();
  ASSERT_EQ(severities.size(), 8u);
  for (std::size_t i = 0; i < severities.size(); ++i) {
    EXPECT_EQ(wmsgpost::severityNumber(severities[i]), 7 - static_cast<int>(i)) << severities[i];
  }
}

TEST(Priority, ListOrder) {
  EXPECT_EQ(wmsgpost::facilityItems().front(), "Kernel");
  EXPECT_EQ(wmsgpost::facilityItems()[13], "Audit");
  EXPECT_EQ(wmsgpost::facilityItems().back(), "Local7");
  EXPECT_EQ(wmsgpost::severityItems().front(), "Debug");
  EXPECT_EQ(wmsgpost::severityItems().back(), "Emergency");
}

// Each text goes through both functions, so a facility name also shows the severity fallback.
// Without a match the facility is 1 and the severity 7: "PRInter" gives 6 and 7, while "ale"
// matches in both lists and gives 14 and 1.
TEST(Priority, TextsOutsideTheLists) {
  struct Case {
    const char* text;
    int facility;
    int severity;
  };
  const Case cases[] = {
      {"LOCAL5", 21, 7},      // whole Local names in any case
      {"local3x", 9, 7},      // not a whole Local name: "loc" is Lock
      {"locksmith", 9, 7},    {"PRInter", 6, 7},  {"ale", 14, 1},  {"Warnings", 1, 4},
      {"Inform", 1, 6},       {"", 1, 7},         {"xy", 1, 7},    {"No", 1, 7},
      {"notice", 1, 5},       {"Crit", 1, 2},     {"errata", 1, 3}, {"em", 1, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wmsgpost::facilityNumber(c.text), c.facility) << "'" << c.text << "'";
    EXPECT_EQ(wmsgpost::severityNumber(c.text), c.severity) << "'" << c.text << "'";
  }
}

}  // namespace
