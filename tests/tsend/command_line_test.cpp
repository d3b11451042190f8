/*
 * Checks how tsend::parseCommandLine() turns an argument list into a Command, and the exact text
 * that usageLines() builds around the program's name.
 */
#include "tsend/command_line.h"

#include <gtest/gtest.h>

namespace {

using tsend::Command;

// An option needs a leading '-' or '/' and is matched without regard to letter case. "-fore" may
// be followed by more letters, while "-installx" is refused. "-mode" takes exactly one value: none
// or two give Usage.
TEST(CommandLine, TableOfArguments) {
  const struct {
    std::vector<std::string> args;
    Command command;
  } cases[] = {
      {{"QX-tsend"}, Command::Service},
      {{"QX-tsend", "?"}, Command::Usage},
      {{"QX-tsend", "install"}, Command::Usage},
      {{"QX-tsend", "-install"}, Command::Install},
      {{"QX-tsend", "/INSTALL"}, Command::Install},
      {{"QX-tsend", "-installx"}, Command::Usage},
      {{"QX-tsend", "-remove"}, Command::Remove},
      {{"QX-tsend", "-start"}, Command::Start},
      {{"QX-tsend", "-Stop"}, Command::Stop},
      {{"QX-tsend", "-permit"}, Command::Permit},
      {{"QX-tsend", "-mode", "auto"}, Command::Mode},
      {{"QX-tsend", "-mode"}, Command::Usage},
      {{"QX-tsend", "-mode", "auto", "x"}, Command::Usage},
      {{"QX-tsend", "-fore"}, Command::Foreground},
      {{"QX-tsend", "-foreground"}, Command::Foreground},
      {{"QX-tsend", "/FOREver"}, Command::Foreground},
      {{"QX-tsend", "-for"}, Command::Usage},
      {{"QX-tsend", "-check"}, Command::Usage},
      {{"QX-tsend", ""}, Command::Usage},
      {{"QX-tsend", "-"}, Command::Usage},
  };
  for (const auto& c : cases) {
    // The list with the program name alone has no args[1] to print.
    EXPECT_EQ(tsend::parseCommandLine(c.args), c.command) << (c.args.size() > 1 ? c.args[1] : "(none)");
  }
}

TEST(CommandLine, UsageLinesNameArgumentZero) {
  EXPECT_EQ(tsend::usageLines("C:\\QX-tsend.exe"),
            "C:\\QX-tsend.exe -install\nC:\\QX-tsend.exe -remove\nC:\\QX-tsend.exe -start\nC:\\QX-tsend.exe -stop\n"
            "C:\\QX-tsend.exe -mode auto | manual | disable\nC:\\QX-tsend.exe -permit\n"
            "C:\\QX-tsend.exe -foreground\nC:\\QX-tsend.exe -check\n");
}

}  // namespace
