// The real msgpost program against loopback receivers: the built program,
// its standard streams in files, its environment inherited.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/stdio_file.h"
#include "rsyslog.h"
#include "test_support.h"

namespace {

const char* const kVariables[] = {"VORMETTA_ENCRYPT_DATA", "SLOG_DELAY", "SLOG_RETRIES"};

// A loopback UDP receiver on a wished-for port (514, 1514) where the test
// may bind it, else on a free one; target() is the host argument to use.
class Receiver {
 public:
  explicit Receiver(std::uint16_t wanted = 0) {
    platform::netStartup();
    if (wanted != 0) socket_ = platform::udpBind(0x7f000001, wanted);
    if (socket_ == platform::kInvalidSocket) socket_ = platform::udpBind(0x7f000001, 0);
    port_ = platform::localPort(socket_);
    onWanted_ = wanted != 0 && port_ == wanted;
  }
  ~Receiver() { platform::closeSocket(socket_); }
  std::uint16_t port() const { return port_; }
  // "127.0.0.1" when bound to the default port 514, else "127.0.0.1:port".
  std::string target() const {
    return onWanted_ && port_ == 514 ? std::string("127.0.0.1") : "127.0.0.1:" + std::to_string(port_);
  }
  bool receive(std::string* datagram, int timeoutMs = 10000) {
    std::vector<platform::Socket> ready;
    if (platform::waitReadable({socket_}, timeoutMs, &ready) <= 0) return false;
    static char buf[70000];
    int n = platform::udpReceive(socket_, buf, sizeof buf, nullptr);
    if (n < 0) return false;
    datagram->assign(buf, static_cast<std::size_t>(n));
    return true;
  }
  // On the shared ports 514 and 1514 other programs may send too: wait for
  // the expected datagram and pass over strangers.
  bool receiveExpected(const std::string& expected, std::string* last) {
    for (int i = 0; i < 50 && receive(last); ++i) {
      if (*last == expected || onWanted_ == false) return *last == expected;
    }
    return false;
  }
  std::vector<std::string> drain(int quietMs = 300) {
    std::vector<std::string> out;
    std::string d;
    while (receive(&d, quietMs)) out.push_back(d);
    return out;
  }

 private:
  platform::Socket socket_ = platform::kInvalidSocket;
  std::uint16_t port_ = 0;
  bool onWanted_ = false;
};

class MsgpostProcessTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    for (const char* v : kVariables) platform::unsetEnv(v);
  }
  void TearDown() override {
    for (const char* v : kVariables) platform::unsetEnv(v);
  }
  // Runs msgpost (bounded), keeps its output in output; returns its status.
  int run(const std::vector<std::string>& args, const std::string& input = std::string()) {
    return runProgram(testsupport::programFile("msgpost"), args, input);
  }
  int runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
    platform::ProcessOptions options;
    options.stdinPath = dir.file("stdin");
    options.stdoutPath = dir.file("stdout");
    testsupport::writeFile(options.stdinPath, input);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    int status = platform::runProcess(argv, options, 60000);
    output = testsupport::readFile(options.stdoutPath);
    lines = testsupport::splitLines(output);
    return status;
  }
  std::string output;
  std::vector<std::string> lines;
};

TEST_F(MsgpostProcessTest, DiskFullGoesToPort514WithItsZeroByte) {
  // The test may bind 514 when it runs as root; elsewhere "host:port" stands in.
  Receiver rx(514);
  ASSERT_NE(rx.port(), 0);
  EXPECT_EQ(run({rx.target(), "disk full"}), 1);  // a sent single message exits 1
  EXPECT_EQ(output, "");
  std::string got;
  EXPECT_TRUE(rx.receiveExpected(std::string("<15>disk full\0", 14), &got)) << testing::PrintToString(got);
}

TEST_F(MsgpostProcessTest, SingleMessagesWithSeverityFacilityAndPort) {
  const struct {
    std::uint16_t wanted;
    std::vector<std::string> tail;
    std::string datagram;
  } cases[] = {
      {1514, {"x", "3", "16"}, std::string("<131>x\0", 7)},
      {0, {"x", "0", "25"}, std::string("<200>x\0", 7)},
      {0, {"x", "7", "24"}, std::string("<199>x\0", 7)},
  };
  for (const auto& c : cases) {
    Receiver rx(c.wanted);
    std::vector<std::string> args{"127.0.0.1:" + std::to_string(rx.port())};
    args.insert(args.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(run(args), 1);
    EXPECT_EQ(output, "");
    std::string got;
    EXPECT_TRUE(rx.receiveExpected(c.datagram, &got)) << testing::PrintToString(got);
  }
}

TEST_F(MsgpostProcessTest, RefusalsPrintTheirLineAndExitOne) {
  Receiver rx;
  const std::string to = rx.target();
  const struct {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{to, "x", "0", "26"}, "ERROR: Facility (argument 4) out of range (0-25)"},
      {{to, "x", "8"}, "ERROR: Priority (argument 3) out of range (0-7)"},
      {{"127.0.0.1:abc", "x"}, "ERROR: Specified UDP port number out of range."},
      {{"127.1", "x"}, "ERROR: Invalid IP address '127.1'"},
      {{testsupport::kShortUnresolvableHost, "x"}, "ERROR: Unknown host 'a..b'"},
      {{"127.0.0.1:514:514:5140", "x"}, "ERROR: Host argument too long (more than 19 characters)."},
      {{to, "x", "1", "2", "3"}, "ERROR: Wrong number of parameters."},
      {{to, std::string(5000, 'm')}, "ERROR: Message too long (5000 characters, at most 1995)."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.args), 1) << c.line;
    ASSERT_FALSE(lines.empty()) << c.line;
    EXPECT_EQ(lines[0], c.line);
  }
  EXPECT_TRUE(rx.drain(100).empty());
}

TEST_F(MsgpostProcessTest, UsageAndBanner) {
  EXPECT_EQ(run({}), 1);
  ASSERT_EQ(lines.size(), 25u) << output;
  EXPECT_EQ(lines[1], "Send a Syslog Message To A Syslog Receiver.");
  EXPECT_EQ(lines[23], "See RFC 3164 for additional notes.");
  EXPECT_EQ(lines[24], "");
  const std::vector<std::string> usage = lines;
  EXPECT_EQ(run({"/v"}), 0);
  ASSERT_EQ(lines.size(), 6u) << output;  // the three banner lines hold six line feeds
  EXPECT_EQ(lines, std::vector<std::string>(usage.begin(), usage.begin() + 6));
  EXPECT_EQ(lines[4].rfind("Build Date: ", 0), 0u);
}

TEST_F(MsgpostProcessTest, StandardInputExampleWithDashStatus) {
  Receiver rx;
  EXPECT_EQ(run({rx.target(), "-Status"}, "a\r\n\r\n  b\nlast"), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"Send to: 127.0.0.1 - Ctrl+C to exit."});
  EXPECT_EQ(rx.drain(), (std::vector<std::string>{"<15>a", "<15>b"}));
}

TEST_F(MsgpostProcessTest, LongLineLeavesAs1024Bytes) {
  Receiver rx;
  ASSERT_TRUE(platform::setEnv("SLOG_DELAY", "0"));
  EXPECT_EQ(run({rx.target(), "-stdin", "3", "16"}, std::string(3000, 'z') + "\n"), 0);
  std::vector<std::string> got = rx.drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "<131>" + std::string(1019, 'z'));
}

TEST_F(MsgpostProcessTest, EncryptScramblesTheSingleDatagramNotStandardInput) {
  Receiver rx;
  ASSERT_TRUE(platform::setEnv("VORMETTA_ENCRYPT_DATA", "0"));  // any value, 0 included
  EXPECT_EQ(run({rx.target(), "disk full"}), 1);
  std::string got;
  ASSERT_TRUE(rx.receive(&got));
  EXPECT_EQ(got.compare(0, 7, "data://"), 0);
  EXPECT_EQ(got.size(), 19u + 13u + 1u);
  EXPECT_EQ(got.back(), '\0');

  EXPECT_EQ(run({rx.target(), "-stdin"}, "disk full\n"), 0);
  EXPECT_EQ(rx.drain(), (std::vector<std::string>{"<15>disk full"}));
}

// Sends to 255.255.255.255 from a socket without SO_BROADCAST: the kernel
// refuses every one (EACCES; under Wine WSAEACCES), so nothing leaves.
const char kRefusedDestination[] = "255.255.255.255:9";

TEST_F(MsgpostProcessTest, EverySendFailingEndsAfterElevenBypasses) {
  ASSERT_TRUE(platform::setEnv("SLOG_DELAY", "0"));
  std::string input;
  for (int i = 1; i <= 20; ++i) input += "line" + std::to_string(i) + "\n";
  EXPECT_EQ(run({kRefusedDestination, "-stdin"}, input), 0);
  ASSERT_EQ(lines.size(), 1u + 2 * 11 + 1) << output;
  EXPECT_EQ(lines[0], "Send to: 255.255.255.255 - Ctrl+C to exit.");
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(lines[1 + 2 * i].rfind("ERROR: Bypassing message. (Errno: ", 0), 0u) << lines[1 + 2 * i];
    EXPECT_EQ(lines[2 + 2 * i], "Message: <15>line" + std::to_string(i + 1));
  }
  EXPECT_NE(lines[1], "ERROR: Bypassing message. (Errno: 0)");
  EXPECT_EQ(lines.back(), "TOO MANY ERRORS: Bypassing further transmissions.");
}

#ifndef _WIN32
// strace shows the real tries (sendto) and pauses (nanosleep) of the
// program, so the clamps are seen without measuring time.
TEST_F(MsgpostProcessTest, RetriesAndDelayClampsSeenInTheSystemCalls) {
  const std::string strace = "/usr/bin/strace";
  if (!platform::fileExists(strace)) GTEST_SKIP() << "strace is not installed";
  const struct {
    const char* delay;
    const char* retries;
    int sends;
    std::vector<long> sleepsMs;
  } cases[] = {
      {"-4", "9", 4, {1, 2, 3, 10}},  // 9 retries count as 3, a negative pause as 1
      {"abc", "6", 4, {10}},           // no digits: no pause (only the fixed 10 ms)
      {"500", "-2", 1, {10}},          // no retry
      {"250", "1", 2, {100, 10}},      // pause capped at 100
  };
  // The leak checker of the sanitizer build cannot work under ptrace.
  struct AsanOptions {
    AsanOptions() {
      had = platform::getEnv("ASAN_OPTIONS", &saved);
      platform::setEnv("ASAN_OPTIONS", saved + (saved.empty() ? "" : ":") + "detect_leaks=0");
    }
    ~AsanOptions() { had ? platform::setEnv("ASAN_OPTIONS", saved) : platform::unsetEnv("ASAN_OPTIONS"); }
    bool had = false;
    std::string saved;
  } asanOptions;
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::setEnv("SLOG_DELAY", c.delay));
    ASSERT_TRUE(platform::setEnv("SLOG_RETRIES", c.retries));
    const std::string trace = dir.file("trace");
    int status = runProgram(strace, {"-f", "-o", trace, "-e", "trace=sendto,nanosleep,clock_nanosleep",
                                     testsupport::programFile("msgpost"), kRefusedDestination, "-stdin"},
                            "x\n");
    ASSERT_EQ(status, 0) << output;
    int sends = 0;
    std::vector<long> sleeps;
    for (const std::string& l : testsupport::splitLines(testsupport::readFile(trace))) {
      if (l.find("sendto(") != std::string::npos) ++sends;
      std::string::size_type ns = l.find("tv_nsec=");
      std::string::size_type s = l.find("tv_sec=");
      if (l.find("nanosleep(") != std::string::npos && ns != std::string::npos && s != std::string::npos) {
        sleeps.push_back(std::stol(l.substr(s + 7)) * 1000 + std::stol(l.substr(ns + 8)) / 1000000);
      }
    }
    if (sends == 0) GTEST_SKIP() << "strace cannot trace here: " << testsupport::readFile(trace);
    EXPECT_EQ(sends, c.sends) << c.delay << " " << c.retries;
    EXPECT_EQ(sleeps, c.sleepsMs) << c.delay << " " << c.retries;
  }
}

// 100 MB without a line feed (a sparse file of zero bytes): bounded memory,
// the kept characters of the line leave once its line feed comes, a last
// line without one does not.
TEST_F(MsgpostProcessTest, HugeBinaryLineWithoutLineFeed) {
  Receiver rx;
  ASSERT_TRUE(platform::setEnv("SLOG_DELAY", "0"));
  const std::string path = dir.file("big");
  {
    platform::StdioFile f(path, "wb");
    ASSERT_TRUE(f.isOpen());
  }
  std::filesystem::resize_file(path, 100u * 1024 * 1024);
  testsupport::appendFile(path, "\nx\nunterminated");
  platform::ProcessOptions options;
  options.stdinPath = path;
  options.stdoutPath = dir.file("stdout");
  EXPECT_EQ(platform::runProcess({testsupport::programFile("msgpost"), rx.target(), "-stdin"}, options, 120000), 0);
  std::vector<std::string> got = rx.drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "<15>" + std::string(1020, '\0'));
  EXPECT_EQ(got[1], "<15>x");
}
#endif

// rsyslogd is a host program: the win32 test programs run under Wine, which
// cannot start it, so this case is built for the host only (where rsyslog
// is installed by the bootstrap it always runs).
#ifndef _WIN32
// The real receiver parses msgpost's priorities in both modes.
TEST_F(MsgpostProcessTest, RsyslogTakesBothModes) {
  testsupport::RsyslogReceiver rsyslog(dir.path());
  if (!rsyslog.available()) GTEST_SKIP() << rsyslog.error();
  ASSERT_TRUE(rsyslog.start()) << rsyslog.error();
  const std::string to = "127.0.0.1:" + std::to_string(rsyslog.port());
  ASSERT_TRUE(platform::setEnv("SLOG_DELAY", "0"));
  EXPECT_EQ(run({to, "disk full"}), 1);
  std::vector<testsupport::ReceivedMessage> got;
  ASSERT_TRUE(rsyslog.waitForMessages(1, &got)) << rsyslog.error();
  EXPECT_EQ(run({to, "-stdin", "3", "16"}, "first line\n  second\n"), 0);
  ASSERT_TRUE(rsyslog.waitForMessages(3, &got)) << rsyslog.error();
  ASSERT_EQ(got.size(), 3u);
  const struct {
    int facility;
    int severity;
    const char* text;
  } want[] = {{1, 7, "disk full"}, {16, 3, "first line"}, {16, 3, "second"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].facility, want[i].facility) << got[i].line;
    EXPECT_EQ(got[i].severity, want[i].severity) << got[i].line;
    EXPECT_EQ(got[i].text, want[i].text) << got[i].line;
  }
}
#endif  // !_WIN32

}  // namespace
