#include "rsyslog_stream.h"

#include <gtest/gtest.h>

#include "platform/net.h"
#include "test_support.h"

namespace {

using testsupport::RsyslogStreamOptions;
using testsupport::RsyslogStreamReceiver;

// rsyslogd is a host program and the TLS client of these cases is the
// openssl tool: they are built for the host only. The Windows test programs
// reach the same receivers through tests/support/with-rsyslog-streams (see
// the platform stream tests).
#ifndef _WIN32
// "LEN MSG": one frame with its octet count, as a sender over TCP frames it.
std::string octetCounted(const std::string& message) { return std::to_string(message.size()) + " " + message; }

class RsyslogStreamTest : public testsupport::TempDirTest {
 protected:
  // Sends bytes over a plain TCP connection and closes it.
  void sendTcp(std::uint16_t port, const std::string& bytes) {
    platform::Socket s = platform::tcpConnect(platform::Endpoint{0x7f000001, port}, 5000);
    ASSERT_NE(s, platform::kInvalidSocket);
    ASSERT_EQ(platform::tcpSend(s, bytes.data(), bytes.size()), static_cast<int>(bytes.size()));
    platform::closeSocket(s);
  }

  // Sends bytes through the openssl tool as a TLS client that checks the
  // receiver against the test CA; returns its exit code.
  int sendTls(std::uint16_t port, const std::string& bytes, const std::vector<std::string>& extra = {}) {
    const std::string input = dir.file("tls-input");
    testsupport::writeFile(input, bytes);
    std::vector<std::string> argv = {"/usr/bin/openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(port),
                                     "-CAfile", testsupport::tlsCertFile("ca.pem"), "-verify_return_error",
                                     "-verify_hostname", "localhost", "-quiet", "-no_ign_eof"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    platform::ProcessOptions po;
    po.stdinPath = input;
    po.stdoutPath = dir.file("s_client.out");
    return platform::runProcess(argv, po, 10000);
  }
};

TEST_F(RsyslogStreamTest, TcpFramesArriveWithTheChosenFieldsAndARestartKeepsThePort) {
  RsyslogStreamOptions options;
  options.format = "%app-name%|%msgid%|%procid%|%timereported:::date-rfc3339%|%msg%";
  RsyslogStreamReceiver rsyslog(dir.path(), options);
  if (!rsyslog.available()) GTEST_SKIP() << rsyslog.error();
  ASSERT_TRUE(rsyslog.start()) << rsyslog.error();
  const std::uint16_t port = rsyslog.port();
  ASSERT_NE(port, 0);

  // Two octet-counted frames in one write, the second holding a line feed
  // inside (octet counting keeps it in the message), then a line-framed one.
  sendTcp(port, octetCounted("<14>1 2026-12-21T05:00:00.123+01:00 host QX-sysmsg 77 Application:1000 - first") +
                    octetCounted("<11>1 2026-12-21T05:00:01+01:00 host QX-sysmsg - - - two\nlines") +
                    "<13>1 2026-12-21T05:00:02Z host app - - - framed by a line feed\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(rsyslog.waitForLines(3, &lines)) << rsyslog.error() << rsyslog.log();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "QX-sysmsg|Application:1000|77|2026-12-21T05:00:00.123+01:00|first",
                       "QX-sysmsg|-|-|2026-12-21T05:00:01+01:00|two#012lines",
                       "app|-|-|2026-12-21T05:00:02Z|framed by a line feed",
                   }));

  rsyslog.stop();
  EXPECT_FALSE(rsyslog.running());
  EXPECT_EQ(platform::tcpConnect(platform::Endpoint{0x7f000001, port}, 2000), platform::kInvalidSocket);
  ASSERT_TRUE(rsyslog.start()) << rsyslog.error();
  EXPECT_EQ(rsyslog.port(), port);
  sendTcp(port, octetCounted("<14>1 - host QX-sysmsg - - - after the restart"));
  ASSERT_TRUE(rsyslog.waitForLines(4, &lines)) << rsyslog.error() << rsyslog.log();
  EXPECT_EQ(lines[0], "QX-sysmsg|Application:1000|77|2026-12-21T05:00:00.123+01:00|first");
  EXPECT_EQ(lines[3].substr(lines[3].rfind('|')), "|after the restart");
}

TEST_F(RsyslogStreamTest, TlsReceiverShowsTheTestCertificate) {
  RsyslogStreamOptions options;
  options.tls = true;
  RsyslogStreamReceiver rsyslog(dir.path(), options);
  if (!rsyslog.available()) GTEST_SKIP() << rsyslog.error();
  ASSERT_TRUE(rsyslog.start()) << rsyslog.error();
  ASSERT_EQ(sendTls(rsyslog.port(), octetCounted("<14>1 - host QX-sysmsg - - - over tls")), 0)
      << testsupport::readFile(dir.file("s_client.out"));
  std::vector<std::string> lines;
  ASSERT_TRUE(rsyslog.waitForLines(1, &lines)) << rsyslog.error() << rsyslog.log();
  EXPECT_EQ(lines, (std::vector<std::string>{"1 6 1 - host QX-sysmsg - - - over tls"}));
}

TEST_F(RsyslogStreamTest, ReceiverThatDemandsAClientCertificateTakesOnlyOneFromItsCa) {
  RsyslogStreamOptions options;
  options.tls = true;
  options.requireClientCert = true;
  options.format = "%msg%";
  RsyslogStreamReceiver rsyslog(dir.path(), options);
  if (!rsyslog.available()) GTEST_SKIP() << rsyslog.error();
  ASSERT_TRUE(rsyslog.start()) << rsyslog.error();
  struct Case {
    const char* text;
    std::vector<std::string> clientCert;
  } cases[] = {
      {"no certificate", {}},
      {"from another ca",
       {"-cert", testsupport::tlsCertFile("other-server.pem"), "-key", testsupport::tlsCertFile("other-server-key.pem")}},
      {"from the ca", {"-cert", testsupport::tlsCertFile("client.pem"), "-key", testsupport::tlsCertFile("client-key.pem")}},
  };
  for (const Case& c : cases) sendTls(rsyslog.port(), octetCounted(std::string("<14>1 - h a - - - ") + c.text), c.clientCert);
  std::vector<std::string> lines;
  ASSERT_TRUE(rsyslog.waitForLines(1, &lines)) << rsyslog.error() << rsyslog.log();
  // The refused clients' messages came first; they never arrive.
  EXPECT_FALSE(rsyslog.waitForLines(2, &lines, 300));
  EXPECT_EQ(lines, (std::vector<std::string>{"from the ca"}));
}
#endif  // !_WIN32

}  // namespace
