#include "msgpost/standard_input.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "msgpost_fakes.h"
#include "platform/stdio_file.h"
#include "test_support.h"

namespace {

using testsupport::RecordingConsole;
using msgposttest::FakeTransport;

class StandardInputTest : public testsupport::TempDirTest {
 protected:
  // Runs the mode on the given input bytes.
  int run(const std::string& input) {
    const std::string path = dir.file("stdin");
    testsupport::writeFile(path, input);
    platform::StdioFile in(path, "rb");
    EXPECT_TRUE(in.isOpen());
    return msgpost::sendStandardInput(in.get(), settings, transport, clock, console);
  }
  std::string lineOfSend(const std::string& text) const { return "<15>" + text; }

  msgpost::StandardInputSettings settings{15, 10, 5, platform::Endpoint{0x7f000001, 514}, "127.0.0.1"};
  FakeTransport transport;
  testsupport::FakeClock clock;
  RecordingConsole console;
};

TEST_F(StandardInputTest, CarriageReturnsEmptyLinesLeadingBlanksAndUnterminatedLast) {
  EXPECT_EQ(run("a\r\n\r\n  b\nlast"), 0);
  EXPECT_EQ(transport.sent, (std::vector<std::string>{"<15>a", "<15>b"}));
  EXPECT_EQ(console.text(), "Send to: 127.0.0.1 - Ctrl+C to exit.\n");
  // Each sent line: the pause setting, then the fixed 10 ms; the empty line none.
  EXPECT_EQ(clock.sleeps, (std::vector<int>{10, 10, 10, 10}));
}

TEST_F(StandardInputTest, LineShapes) {
  const std::string nul("x\0y", 3);
  const struct {
    std::string input;
    std::vector<std::string> sent;
  } cases[] = {
      {"\r\r\n", {}},                                        // only carriage returns: empty, skipped
      {"a\rb\r\n", {"<15>ab"}},                              // a CR inside the line is dropped too
      {" \t\v\f\n", {"<15>"}},                               // only blanks: sent with an empty rest
      {"\t x y \n", {"<15>x y "}},                           // inner and trailing blanks stay
      {nul + "\n", {"<15>" + nul}},                          // a zero byte is line content
      {"\xff\xfe\n", {"<15>\xff\xfe"}},
      {"", {}},
      {"no line feed", {}},
      {std::string(4998, ' ') + "x\n", {"<15>"}},            // the x is past the 4998 kept characters
      {std::string(4997, ' ') + "x\n", {"<15>x"}},
  };
  for (const auto& c : cases) {
    transport = FakeTransport();
    run(c.input);
    EXPECT_EQ(transport.sent, c.sent) << testing::PrintToString(c.input.substr(0, 20));
  }
}

TEST_F(StandardInputTest, LongLineIsCutTo1024Bytes) {
  run(std::string(3000, 'z') + "\n" + std::string(100000, 'q') + "\n");
  ASSERT_EQ(transport.sent.size(), 2u);
  EXPECT_EQ(transport.sent[0], "<15>" + std::string(1020, 'z'));
  EXPECT_EQ(transport.sent[1].size(), 1024u);
}

TEST_F(StandardInputTest, RetriesBackOffLinearlyUntilSent) {
  transport.script = {-1, 3, -1};  // two failures and a short count, then success
  run("one\ntwo\n");
  EXPECT_EQ(transport.attempts.size(), 5u);
  EXPECT_EQ(transport.sent, (std::vector<std::string>{"<15>one", "<15>two"}));
  EXPECT_EQ(clock.sleeps, (std::vector<int>{10, 20, 30, 10, 10, 10, 10}));
  EXPECT_EQ(console.text(), "Send to: 127.0.0.1 - Ctrl+C to exit.\n");
}

TEST_F(StandardInputTest, BypassAfterRetriesReportsErrnoAndGoesOn) {
  transport.script = {-1, -1, -1, -1, -1, -1};  // the six tries of the first line
  run("one\ntwo\n");
  EXPECT_EQ(transport.attempts.size(), 7u);
  EXPECT_EQ(transport.sent, (std::vector<std::string>{"<15>two"}));
  EXPECT_EQ(clock.sleeps, (std::vector<int>{10, 20, 30, 40, 50, 10, 10, 10}));
  EXPECT_EQ(console.text(),
            "Send to: 127.0.0.1 - Ctrl+C to exit.\n"
            "ERROR: Bypassing message. (Errno: 10065)\n"
            "Message: <15>one\n");
}

TEST_F(StandardInputTest, RetriesAndPauseSettingsShapeTheTries) {
  const struct {
    int retries;
    int pause;
    std::vector<int> sleeps;
  } cases[] = {
      {0, 10, {10}},
      {3, 10, {10, 20, 30, 10}},
      {3, 1, {1, 2, 3, 10}},
      {2, 0, {0, 0, 10}},
      {5, 100, {100, 200, 300, 400, 500, 10}},
  };
  for (const auto& c : cases) {
    transport = FakeTransport();
    transport.failAll = true;
    clock.sleeps.clear();
    settings.retries = c.retries;
    settings.pauseMs = c.pause;
    run("x\n");
    EXPECT_EQ(transport.attempts.size(), static_cast<std::size_t>(c.retries + 1)) << c.retries;
    EXPECT_EQ(clock.sleeps, c.sleeps) << c.retries << " " << c.pause;
  }
}

TEST_F(StandardInputTest, EleventhBypassEndsTheRunBeforeTheNextRead) {
  transport.failAll = true;
  settings.retries = 0;
  std::string input;
  for (int i = 1; i <= 15; ++i) input += "line" + std::to_string(i) + "\n";
  EXPECT_EQ(run(input), 0);
  EXPECT_EQ(transport.attempts.size(), 11u);
  const std::vector<std::string> lines = testsupport::splitLines(console.text());
  ASSERT_EQ(lines.size(), 1u + 2 * 11 + 1);
  EXPECT_EQ(lines[21], "ERROR: Bypassing message. (Errno: 10065)");
  EXPECT_EQ(lines[22], "Message: <15>line11");
  EXPECT_EQ(lines.back(), "TOO MANY ERRORS: Bypassing further transmissions.");
}

TEST_F(StandardInputTest, TenBypassesAreNotYetTooMany) {
  transport.failAll = true;
  settings.retries = 0;
  std::string input;
  for (int i = 1; i <= 10; ++i) input += "l\n";
  EXPECT_EQ(run(input), 0);
  EXPECT_EQ(console.text().find("TOO MANY"), std::string::npos);
}

}  // namespace
