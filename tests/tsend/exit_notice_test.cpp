/*
 * Checks the argument list built for the program that announces a fatal exit: program,
 * destination, message, then two numbers as text, with double quotes in the message turned into
 * single ones.
 */
#include "tsend/exit_notice.h"

#include <gtest/gtest.h>

namespace {

TEST(ExitNotice, ArgumentsWithQuotesMadeSingle) {
  EXPECT_EQ(tsend::exitNoticeArguments(".\\msgpost.exe", "1.2.3.4 & del *", "QX-tsend",
                                       "Invalid value for \"DestinationPort\" in configuration file.", 7),
            (std::vector<std::string>{".\\msgpost.exe", "1.2.3.4 & del *",
                                      "Vormetta QX-tsend: Invalid value for 'DestinationPort' in configuration "
                                      "file. - Program exited.",
                                      "7", "5"}));
}

TEST(ExitNotice, QuotesBeyond4998CharactersStay) {
  // The first quote is character 4998 and is replaced; the second is character 4999 and stays
  // double.
  const std::string text = std::string(4997, 'x') + "\"\"";
  const auto argv = tsend::exitNoticeArguments("m", "d", "b", text, 0);
  EXPECT_EQ(argv[2], "Vormetta b: " + std::string(4997, 'x') + "'\" - Program exited.");
}

}  // namespace
