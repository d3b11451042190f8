#include "msgpost/msgpost.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "msgpost/usage.h"
#include "msgpost_fakes.h"
#include "platform/stdio_file.h"
#include "test_support.h"

namespace {

using testsupport::RecordingConsole;
using msgposttest::FakeTransport;

class MsgpostTest : public testsupport::TempDirTest {
 protected:
  int run(const std::vector<std::string>& args, const std::string& input = std::string()) {
    const std::string path = dir.file("stdin");
    testsupport::writeFile(path, input);
    platform::StdioFile in(path, "rb");
    return msgpost::runMsgpost(args, env, in.get(), transport, clock, console);
  }
  msgpost::Environment env;
  FakeTransport transport;
  testsupport::FakeClock clock;
  RecordingConsole console;
};

TEST_F(MsgpostTest, UsageBannerAndWrongNumber) {
  const std::string usage = msgpost::usageText();
  const std::string banner = msgpost::bannerText();
  const struct {
    std::vector<std::string> args;
    int status;
    std::string text;
  } cases[] = {
      {{}, 1, usage},
      {{"-v"}, 0, banner},
      {{"/Version"}, 0, banner},
      {{"127.0.0.1"}, 1, usage},
      {{"h", "m", "1", "2", "3"}, 1, "ERROR: Wrong number of parameters.\n" + usage},
  };
  for (const auto& c : cases) {
    console.clear();
    EXPECT_EQ(run(c.args), c.status) << c.args.size();
    EXPECT_EQ(console.text(), c.text) << c.args.size();
  }
  EXPECT_TRUE(transport.attempts.empty());
}

TEST_F(MsgpostTest, UsageTextLines) {
  const std::vector<std::string> lines = testsupport::splitLines(msgpost::usageText());
  ASSERT_GE(lines.size(), 20u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Send a Syslog Message To A Syslog Receiver.");
  const std::string banner = msgpost::bannerText();
  EXPECT_EQ(msgpost::usageText().compare(0, banner.size(), banner), 0);
  EXPECT_EQ(banner.substr(banner.size() - 2), "\n\n");
  EXPECT_NE(banner.find("\nBuild Date: "), std::string::npos);
  const std::string tail =
      "msgpost host \"message\" [ severity [ facility ] ]\n"
      "msgpost host -stdin [ severity [ facility ] ]\n"
      "\n"
      "The optional 'severity' is 0 to 7, as follows:\n"
      "\n"
      "( 0) = emergency ( 1) = alert     ( 2) = critical  ( 3) = error\n"
      "( 4) = warning   ( 5) = notice    ( 6) = info      ( 7) = debug\n"
      "\n"
      "The optional 'facility' is 0 to 23, as follows:.\n"
      "\n"
      "( 0) = kernel    ( 1) = user      ( 2) = mail      ( 3) = system\n"
      "( 4) = security  ( 5) = internal  ( 6) = printer   ( 7) = news\n"
      "( 8) = network   ( 9) = lock      (10) = auth      (11) = ftp\n"
      "(12) = ntp       (13) = audit     (14) = alert     (15) = clock\n"
      "(16) = local0    (17) = local1    (18) = local2    (19) = local3\n"
      "(20) = local4    (21) = local5    (22) = local6    (23) = local7\n"
      "\n"
      "See RFC 3164 for additional notes.\n\n";
  EXPECT_EQ(msgpost::usageText(), banner + tail);
}

TEST_F(MsgpostTest, StartUpRefusalsInTheirOrder) {
  const struct {
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {{"127.0.0.1", "x", "8"}, "ERROR: Priority (argument 3) out of range (0-7)\n"},
      {{"127.0.0.1", "x", "-1"}, "ERROR: Priority (argument 3) out of range (0-7)\n"},
      {{"127.0.0.1:0", "x", "9", "99"}, "ERROR: Priority (argument 3) out of range (0-7)\n"},
      {{"127.0.0.1", "x", "0", "26"}, "ERROR: Facility (argument 4) out of range (0-25)\n"},
      {{"127.0.0.1:abc", "x", "0", "26"}, "ERROR: Facility (argument 4) out of range (0-25)\n"},
      {{"127.0.0.1", "x", "0", "-1"}, "ERROR: Facility (argument 4) out of range (0-25)\n"},
      {{"127.0.0.1:abc", "x"}, "ERROR: Specified UDP port number out of range.\n"},
      {{"127.0.0.1:65536", "x"}, "ERROR: Specified UDP port number out of range.\n"},
      {{"127.1:abc", "x"}, "ERROR: Specified UDP port number out of range.\n"},
      {{"127.1", "x"}, "ERROR: Invalid IP address '127.1'\n"},
      {{"0x7f.0.0.1:1514", "x"}, "ERROR: Invalid IP address '0x7f.0.0.1'\n"},
      {{"1.2.3", "x"}, "ERROR: Invalid IP address '1.2.3'\n"},
      {{testsupport::kShortUnresolvableHost, "x"}, "ERROR: Unknown host 'a..b'\n"},
      {{"localhost:123456789", "x"}, "ERROR: Specified UDP port number out of range.\n"},  // 19 fit
      {{"12345678901234567890", "x"}, "ERROR: Host argument too long (more than 19 characters).\n"},
      {{"1234567890123456:514", "x"}, "ERROR: Host argument too long (more than 19 characters).\n"},
  };
  for (const auto& c : cases) {
    console.clear();
    EXPECT_EQ(run(c.args), 1) << c.args[0];
    EXPECT_EQ(console.text(), c.text) << c.args[0];
  }
  EXPECT_TRUE(transport.attempts.empty());
  EXPECT_FALSE(transport.opened);
}

TEST_F(MsgpostTest, PriorityFacilityAndPortReachTheDatagram) {
  const struct {
    std::vector<std::string> args;
    std::string datagram;
    std::uint16_t port;
  } cases[] = {
      {{"127.0.0.1", "disk full"}, std::string("<15>disk full\0", 14), 514},
      {{"127.0.0.1:1514", "x", "3", "16"}, std::string("<131>x\0", 7), 1514},
      {{"127.0.0.1:65535", "x", "0", "25"}, std::string("<200>x\0", 7), 65535},
      {{"127.0.0.1:1", "x", "7", "25"}, std::string("<207>x\0", 7), 1},
      {{"127.0.0.1", "x", "0", "24"}, std::string("<192>x\0", 7), 514},
      {{"127.0.0.1", "", "0", "0"}, std::string("<0>\0", 4), 514},
  };
  for (const auto& c : cases) {
    transport = FakeTransport();
    console.clear();
    EXPECT_EQ(run(c.args), 1) << c.args[0];
    ASSERT_EQ(transport.sent.size(), 1u) << c.args[0];
    EXPECT_EQ(transport.sent[0], c.datagram);
    EXPECT_EQ(transport.destinations[0].address, 0x7f000001u);
    EXPECT_EQ(transport.destinations[0].port, c.port);
    EXPECT_EQ(console.text(), "");
  }
}

TEST_F(MsgpostTest, HostNameResolvesToItsDottedAddress) {
  EXPECT_EQ(run({"localhost", "-stdin"}), 0);
  EXPECT_EQ(console.text().rfind("Send to: 127.", 0), 0u) << console.text();
  EXPECT_NE(console.text().find(" - Ctrl+C to exit.\n"), std::string::npos);
}

TEST_F(MsgpostTest, SocketFailure) {
  transport.openSucceeds = false;
  EXPECT_EQ(run({"127.0.0.1", "x"}), 1);
  EXPECT_EQ(console.text(), "ERROR: Cannot make socket.\n");
}

TEST_F(MsgpostTest, EncryptScramblesSingleMessagesOnly) {
  env.encrypt = true;
  run({"127.0.0.1", "disk full"});
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0].compare(0, 7, "data://"), 0);

  transport = FakeTransport();
  EXPECT_EQ(run({"127.0.0.1", "-Status"}, "disk full\n"), 0);
  EXPECT_EQ(transport.sent, (std::vector<std::string>{"<15>disk full"}));
}

TEST_F(MsgpostTest, EnvironmentSettingsReachStandardInputMode) {
  env.hasDelay = true;
  env.delay = "-4";
  env.hasRetries = true;
  env.retries = "9";
  transport.failAll = true;
  EXPECT_EQ(run({"127.0.0.1", "-stdin"}, "x\n"), 0);
  EXPECT_EQ(transport.attempts.size(), 4u);  // 9 retries count as 3
  EXPECT_EQ(clock.sleeps, (std::vector<int>{1, 2, 3, 10}));
}

}  // namespace
