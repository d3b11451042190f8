// The "%s (0x%x)" error text.
#include "common/system_error_text.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemErrorText, TableOfCases) {
  const struct {
    unsigned long code;
    std::string description;
    std::string text;
  } cases[] = {
      {5, "Access is denied.\r\n", "Access is denied. (0x5)"},
      {1060, "The specified service does not exist as an installed service.\r\n",
       "The specified service does not exist as an installed service. (0x424)"},
      {0xC0000005, "X.\r\n", "X. (0xc0000005)"},
      {5, "", ""},
      // No room left for the code: the buffer stays empty.
      {5, std::string(240, 'a') + "\r\n", std::string(240, 'a') + " (0x5)"},
      {5, std::string(241, 'a') + "\r\n", ""},
      // Too short to hold a line end: nothing is cut before the text.
      {7, "?", "? (0x7)"},
  };
  for (const auto& c : cases) EXPECT_EQ(common::systemErrorText(c.code, c.description), c.text) << c.description;
}

}  // namespace
