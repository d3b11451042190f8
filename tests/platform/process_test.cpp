/*
 * Checks how arguments reach a child process. The quoting for a Windows command line is tested as
 * plain text from a table; the other tests start a small helper program, send its output to a file
 * and compare the arguments it printed and its exit code.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(WindowsQuoting, TableOfCases) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"1.2.3.4 & del *", "\"1.2.3.4 & del *\""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::quoteWindowsArgument(c.in), c.out) << c.in;
  EXPECT_EQ(platform::windowsCommandLine({"prog", "a b", "c"}), "prog \"a b\" c");
}

class ProcessTest : public testsupport::TempDirTest {};

TEST_F(ProcessTest, RunsWithArgumentsAndExitCode) {
  std::string out = dir.file("out.txt");
  platform::ProcessOptions opts;
  opts.stdoutPath = out;
  // The blank, the quotes and the & must arrive unchanged, as single arguments.
  std::vector<std::string> argv = {testsupport::programFile("vm-echo-args"), "a b", "say \"hi\"", "&", "7"};
  ASSERT_EQ(platform::runProcess(argv, opts, 30000), 7);
  // Compared line by line: a Windows program writes its text with CR LF.
  EXPECT_EQ(testsupport::splitLines(testsupport::readFile(out)),
            (std::vector<std::string>{"[a b]", "[say \"hi\"]", "[&]", "[7]"}));
}

TEST_F(ProcessTest, AWaitWithoutTimeOutReturnsOnceTheChildHasEnded) {
  platform::ChildProcess child;
  platform::ProcessOptions opts;
  opts.stdoutPath = dir.file("out.txt");
  ASSERT_TRUE(child.start({testsupport::programFile("vm-echo-args"), "3"}, opts));
  // With -1 the wait has no limit, so the exit code is final afterwards.
  EXPECT_TRUE(child.wait(-1));
  EXPECT_FALSE(child.running());
  EXPECT_EQ(child.exitCode(), 3);
  EXPECT_EQ(testsupport::splitLines(testsupport::readFile(opts.stdoutPath)), (std::vector<std::string>{"[3]"}));
}

TEST_F(ProcessTest, MissingProgramDoesNotStart) {
  platform::ChildProcess child;
  EXPECT_FALSE(child.start({dir.file("no-such-program")}));
}

}  // namespace
