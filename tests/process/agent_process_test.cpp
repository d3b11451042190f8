// The real QX-sysmsg, started as a child process from a copy in the test's
// folder (the agent works in the folder it is started from).
#include <gtest/gtest.h>

#include <filesystem>

#include "agent_process.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

using testsupport::readFile;
using testsupport::splitLines;
using testsupport::writeFile;
using Lines = std::vector<std::string>;

struct RunResult {
  int exitCode;
  Lines out;
};

// Gives each test a fresh copy of the agent in a temporary folder. Configuration, log and key
// names follow the program's name and folder, so the files a test writes are found only when both
// match.
class AgentProcessTest : public testsupport::TempDirTest {
 protected:
  // Copies the built agent into a folder under a name.
  std::string install(const std::string& folder, const std::string& name) {
    return testsupport::copyProgram("QX-sysmsg", folder, name);
  }
  void SetUp() override { program = install(dir.path(), "QX-sysmsg"); }

  // For starts that end on their own, within 60 seconds. An agent that keeps running needs a
  // ChildProcess and a kill, as in the foreground test.
  RunResult run(const std::vector<std::string>& args, const std::string& workingDirectory = std::string()) {
    platform::ProcessOptions opts;
    opts.stdoutPath = dir.file("stdout.txt");
    opts.workingDirectory = workingDirectory;
    RunResult r;
    r.exitCode = platform::runProcess(args, opts, 60000);
    r.out = splitLines(readFile(opts.stdoutPath));
    return r;
  }
  // The texts of the program-log lines, without their time stamps.
  Lines logTexts(const std::string& name = "QX-sysmsg.log") {
    Lines texts;
    for (const std::string& line : splitLines(readFile(dir.file(name)))) {
      std::string::size_type cut = line.find(" : ");
      // The text starts after the first " : ", so a later one in the message is kept. A line
      // without a time stamp gets a prefix that makes it differ from the expected texts instead of
      // passing unnoticed.
      texts.push_back(cut == std::string::npos ? "(bad line) " + line : line.substr(cut + 3));
    }
    return texts;
  }
  static std::string buildDateLine(const Lines& log) { return log.empty() ? std::string() : log[0]; }

  std::string program;
};

TEST_F(AgentProcessTest, CheckRunPrintsWarningsAndErrors) {
  writeFile(dir.file("QX-sysmsg.cnf"),
            "DestinationAddress localhost\r\nBogus x\r\nEventLog System\r\nMsgDelayMsecs 20\r\n"
            "DefaultSeverity 9\r\nListenPort 5\r\n");
  RunResult r = run({program, "-check"});
  // Reported errors do not change the exit code of a check run; a configuration that cannot be
  // opened does, as a test below shows.
  EXPECT_EQ(r.exitCode, 0);
  // The severity error is printed twice, once as the agent's own "internal error" message and once
  // as an ERROR line. The missing port comes last although other directives follow the bad
  // severity, since it can be known only at the end of the file.
  EXPECT_EQ(r.out, (Lines{"WARNING: Unknown Directive 'Bogus' in config file.",
                          "WARNING: 'MessageDelayMsecs' found in unexpected section of config file.",
                          "internal error Invalid severity '9' specified in config file.",
                          "ERROR: Invalid severity '9' specified in config file.",
                          "ERROR: No 'DestinationPort' specified in config file.", "Check complete."}));
  Lines log = logTexts();
  ASSERT_EQ(log.size(), 3u);
  // rfind with position 0 asks whether the line starts with this text; the date after it changes
  // with the build.
  EXPECT_EQ(log[0].rfind("QX-Sysmsg - Build Date: ", 0), 0u) << log[0];
  EXPECT_EQ(log[1], "System startup.");
  EXPECT_EQ(log[2], "Invalid severity '9' specified in config file.");
}

// Bad input: a long line and binary bytes are read by the line rules, with
// no crash, no hang and nothing lost after them.
TEST_F(AgentProcessTest, CheckRunOfHostileFiles) {
  // 1,000,000 characters without white space: 3289 pieces of 48 + 1 + 254 + 1
  // characters, each an unknown directive, then a last one of 144.
  writeFile(dir.file("QX-sysmsg.cnf"), std::string(1000000, 'x') + "\nDestinationPort 514\n");
  RunResult r = run({program, "-check"});
  EXPECT_EQ(r.exitCode, 0);
  // 3289 full pieces of 304 characters cover 999,856 characters and the remaining 144 form one
  // more, which makes 3290 warnings. The closing line is the 3291st.
  ASSERT_EQ(r.out.size(), 3291u);
  const std::string warning = "WARNING: Unknown Directive '" + std::string(48, 'x') + "' in config file.";
  // ASSERT stops at the first wrong line, where EXPECT could report thousands. The bound leaves
  // out the last line, which is compared separately.
  for (std::size_t i = 0; i + 1 < r.out.size(); ++i) ASSERT_EQ(r.out[i], warning) << i;
  EXPECT_EQ(r.out.back(), "Check complete.");

  std::string binary;
  // A fixed seed gives the same bytes on every run and target, so a failure can be repeated. The
  // multiplication wraps at 32 bits, which is well defined for unsigned numbers, and the top byte
  // is taken because the low bits of such a generator repeat quickly.
  std::uint32_t x = 12345;
  for (int i = 0; i < 100000; ++i) {
    x = x * 1103515245u + 12345u;
    binary += static_cast<char>(x >> 24);
  }
  // The last line has no line end this time, so the reader also meets the end of the file inside a
  // directive. What the random bytes report is not fixed; only a regular end is required.
  writeFile(dir.file("QX-sysmsg.cnf"), binary + "\nDestinationPort 514");
  r = run({program, "-check"});
  EXPECT_EQ(r.exitCode, 0);
  // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
  // printed.
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.back(), "Check complete.");
}

TEST_F(AgentProcessTest, CheckRunOfAGoodFile) {
  writeFile(dir.file("QX-sysmsg.cnf"), "DestinationAddress localhost\nDestinationPort 514\nEventLog System\n");
  // The command is accepted with a slash, in capitals and with letters after "check", and it must
  // behave like -check.
  RunResult r = run({program, "/CHECKING"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Lines{"Check complete."});
}

TEST_F(AgentProcessTest, MissingConfigurationEndsWithExitCode1) {
  for (const char* command : {"-check", "-foreground"}) {
    RunResult r = run({program, command});
    EXPECT_EQ(r.exitCode, 1) << command;
    // The same failure appears in three forms: with "internal error" and with "ERROR:" in front on
    // the output, and without either in the program log.
    EXPECT_EQ(r.out, (Lines{"internal error Cannot open program config file 'QX-sysmsg.cnf'",
                            "ERROR: Cannot open program config file 'QX-sysmsg.cnf'"}))
        << command;
    EXPECT_EQ(logTexts().back(), "Cannot open program config file 'QX-sysmsg.cnf'") << command;
  }
}

TEST_F(AgentProcessTest, EveryStartRenewsTheProgramLogAndClearsHandoverFiles) {
  const Lines usage = {"",
                       "QX-sysmsg, Vormetta Syslog Message Service.",
                       "",  // the build date, compared below
                       "",
                       program + " -install",
                       program + " -remove",
                       program + " -start",
                       program + " -stop",
                       program + " -mode auto | manual | disable",
                       program + " -permit",
                       program + " -foreground",
                       program + " -check"};
  const struct {
    std::vector<std::string> args;
    // A word without its dash and -mode without its value both end in the usage text. -stop and
    // -mode auto are complete commands and go on to the service manager.
    bool printsUsage;
  } cases[] = {
      {{"-help"}, true}, {{"install"}, true}, {{"-mode"}, true}, {{"-stop"}, false}, {{"-mode", "auto"}, false},
  };
  for (const auto& c : cases) {
    // The old log has three lines and a start writes two. Exactly two afterwards means the file
    // was replaced; appending would leave five.
    writeFile(dir.file("QX-sysmsg.log"), "old line 1\nold line 2\nold line 3\n");
    for (const char* suffix : {"_tmp", "_lck", "_new"}) writeFile(dir.file(std::string("QX-sysmsg.cnf") + suffix), "x");
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = run(argv);
    // The service commands end with 0 too, even where no service manager exists and they can only
    // print its failure.
    EXPECT_EQ(r.exitCode, 0) << c.args[0];
    Lines log = logTexts();
    ASSERT_EQ(log.size(), 2u) << c.args[0];
    EXPECT_EQ(log[1], "System startup.");
    for (const char* suffix : {"_tmp", "_lck", "_new"}) {
      EXPECT_FALSE(std::filesystem::exists(dir.file(std::string("QX-sysmsg.cnf") + suffix))) << suffix;
    }
    if (!c.printsUsage) {
      // The service command's one line: natively the manager failure; under
      // Wine whatever the prefix's manager answers.
#ifdef _WIN32
      EXPECT_EQ(r.out.size(), 1u) << c.args[0];
#else
      EXPECT_EQ(r.out, Lines{"OpenSCManager failed - There is no Service Control Manager on this system. (0x26)"})
          << c.args[0];
#endif
      continue;
    }
    ASSERT_EQ(r.out.size(), usage.size()) << c.args[0];
    // The shared list is copied because one line differs by build: the date is cut out of the
    // log's first line behind its fixed prefix and put into the banner.
    Lines expected = usage;
    // The banner's build date is the one the program log shows.
    expected[2] = "Build Date: " + log[0].substr(std::string("QX-Sysmsg - Build Date: ").size());
    EXPECT_EQ(r.out, expected) << c.args[0];
  }
}

TEST_F(AgentProcessTest, WorksInItsOwnFolderUnderItsOwnName) {
  const std::string folder = dir.file("Agent");
  const std::string other = install(folder, "agent2");
  writeFile(folder + "/agent2.cnf", "Bogus 1\n");
  // A decoy with the same file name in the working directory. If the agent looked there instead of
  // in its own folder, the output would name 'Wrong' rather than 'Bogus'.
  writeFile(dir.file("agent2.cnf"), "Wrong 1\n");
  RunResult r = run({other, "-check"}, dir.path());
  EXPECT_EQ(r.out, (Lines{"WARNING: Unknown Directive 'Bogus' in config file.",
                          "ERROR: No 'DestinationPort' specified in config file.", "Check complete."}));
  EXPECT_TRUE(std::filesystem::exists(folder + "/agent2.log"));
  // The log must follow the program as well, so nothing may appear in the folder the agent was
  // started from.
  EXPECT_FALSE(std::filesystem::exists(dir.file("agent2.log")));
}

#ifndef _WIN32
// POSIX only: a program name without a directory is found in the working
// directory by posix_spawn, which CreateProcess does not promise.
TEST_F(AgentProcessTest, WithoutAPathItKeepsTheWorkingDirectory) {
  writeFile(dir.file("QX-sysmsg.cnf"), "Bogus 1\nDestinationPort 514\n");
  RunResult r = run({"./QX-sysmsg", "-check"}, dir.path());
  EXPECT_EQ(r.out, (Lines{"WARNING: Unknown Directive 'Bogus' in config file.", "Check complete."}));
}
#endif

TEST_F(AgentProcessTest, ForegroundSendsStartUpAndMarker) {
  // Created before the configuration is written, because the port it was given goes into that
  // file.
  testsupport::UdpReceiver receiver;
  writeFile(dir.file("QX-sysmsg.cnf"), "DestinationAddress localhost\nDestinationPort " +
                                           std::to_string(receiver.port()) +
                                           "\nMarkerMinutes 1\nMarkerMessage MARK %Y\nLogLocal True\n");
  platform::ProcessOptions opts;
  opts.stdoutPath = dir.file("stdout.txt");
  platform::ChildProcess child;
  ASSERT_TRUE(child.start({program, "-foreground"}, opts));
  std::string first;
  std::string second;
  ASSERT_TRUE(receiver.receive(&first, 20000));
  // The wait of 20 seconds is shorter than the marker interval of one minute, so this passes only
  // if the first marker is sent at the start and not after a full interval.
  ASSERT_TRUE(receiver.receive(&second, 20000));
  // The echo follows the datagram: wait (bounded) for its line before
  // ending the agent.
  for (int i = 0; i < 200 && splitLines(readFile(opts.stdoutPath)).size() < 3; ++i) child.wait(50);
  // Ended only after the loop above has seen the third output line or given up after about 10
  // seconds (200 waits of 50 ms). Killing the agent right after the second datagram could lose
  // that line.
  child.kill();
  EXPECT_EQ(first, testsupport::kForegroundStartupDatagram);
  // The year in this text only supplies four digits for the length: 14 characters and the zero
  // byte make 15, in whatever year the test runs.
  ASSERT_EQ(second.size(), std::string("<127>MARK 2026").size() + 1);
  // 127 is facility 15 times 8 plus severity 7, which the output below spells out as "clock
  // debug".
  EXPECT_EQ(second.substr(0, 10), "<127>MARK ");
  EXPECT_EQ(second.back(), '\0');
  // Taken from the datagram and not from the test's own clock, so a change of year during the run
  // cannot break the comparisons below.
  const std::string year = second.substr(10, 4);

  Lines out = splitLines(readFile(opts.stdoutPath));
  EXPECT_EQ(out, (Lines{"Ctrl+C to end program....",
                        "internal info Vormetta Syslog Message Service startup. (Foreground operation.)",
                        "clock debug MARK " + year}));
  Lines log = logTexts();
  // The build date and "System startup." come first, then the two sent messages. The log keeps
  // their numeric prefix, while the output shows facility and severity by name.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], "<46>Vormetta Syslog Message Service startup. (Foreground operation.)");
  EXPECT_EQ(log[3], "<127>MARK " + year);
}

}  // namespace
