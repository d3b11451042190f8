/*
 * Checks the layout of the log's lines, the removal of the log file and the limit on its number of
 * lines, using a fake clock and a temporary folder.
 */
#include "tsend/program_log.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class ProgramLogTest : public testsupport::TempDirTest {};

TEST_F(ProgramLogTest, LinesWithLocalTime) {
  testsupport::FakeClock clock(testsupport::utcSeconds(2024, 3, 5, 7, 8, 9));
  tsend::ProgramLog log(dir.file("QX-tsend.log"), clock);
  log.line("System startup.");
  EXPECT_EQ(testsupport::splitLines(testsupport::readFile(log.path())),
            (std::vector<std::string>{"2024/03/05 07:08:09 : System startup."}));
  log.remove();
  // A removed file reads as empty.
  EXPECT_EQ(testsupport::readFile(log.path()), "");
}

TEST_F(ProgramLogTest, TenThousandLinesThenOnlyFatalOnes) {
  testsupport::FakeClock clock;
  tsend::ProgramLog log(dir.file("QX-tsend.log"), clock);
  for (int i = 1; i <= tsend::kLogLineLimit + 5; ++i) log.line("line " + std::to_string(i));
  log.fatalLine("fatal");
  log.line("after");
  const auto lines = testsupport::splitLines(testsupport::readFile(log.path()));
  // The five lines past the limit and "after" are missing; the fatal line is still written, which
  // makes the limit plus one.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(tsend::kLogLineLimit) + 1);
  EXPECT_NE(lines[tsend::kLogLineLimit - 1].find(": line 10000"), std::string::npos);
  EXPECT_NE(lines.back().find(": fatal"), std::string::npos);
}

}  // namespace
