// The stream connections against a real receiver: Debian's rsyslog over TCP
// and over TLS (tests/support/rsyslog_stream.h), and against listeners of
// our own that never answer. The same cases run on the host (OpenSSL) and
// under Wine (Schannel); there the receivers are started on the host by
// tests/support/with-rsyslog-streams.
#include "platform/stream.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "rsyslog_stream.h"
#include "test_support.h"

namespace {

using testsupport::RsyslogStreamOptions;
using testsupport::RsyslogStreamReceiver;
using testsupport::tlsCertFile;

constexpr std::uint32_t kLoopback = 0x7f000001;
constexpr int kTimeoutMs = 10000;

// Octet-counted framing: the length in bytes, a space, then the message, so "hello" becomes "5
// hello". The count is of bytes, not characters, and the receiver relies on it to find where the
// next frame starts.
std::string frame(const std::string& message) { return std::to_string(message.size()) + " " + message; }

// A fixed syslog header before the text; the three dashes are the empty process id, message id and
// structured data. The receivers whose lines are compared write only %msg%, so the tests expect
// the bare text back.
std::string message(const std::string& text) { return "<14>1 2026-12-21T05:00:00+01:00 host QX-sysmsg - - - " + text; }

// Shared set-up for the connection tests: settings that trust a CA of the test set, TLS receivers
// working in the test's temporary folder, and a bounded wait for the receiver's close. A test
// starts its receiver before it asks for the port to connect to.
class StreamTest : public testsupport::TempDirTest {
 protected:
  // Runs before each test body, so the network is started before the body opens its first socket.
  void SetUp() override { platform::netStartup(); }

  // Leaves the client certificate and key unset. An empty serverName is passed on as it is and
  // makes the connection check the destination's address instead.
  platform::TlsSettings trusting(const std::string& ca, const std::string& serverName = "localhost") {
    platform::TlsSettings tls;
    tls.caFile = tlsCertFile(ca);
    tls.serverName = serverName;
    return tls;
  }

  // A TLS receiver showing the given certificate of the test set.
  std::unique_ptr<RsyslogStreamReceiver> tlsReceiver(const std::string& cert, bool requireClientCert = false) {
    RsyslogStreamOptions o;
    o.tls = true;
    // The argument is the bare stem: "server" stands for server.pem and server-key.pem.
    o.certFile = tlsCertFile(cert + ".pem");
    o.keyFile = tlsCertFile(cert + "-key.pem");
    o.requireClientCert = requireClientCert;
    o.format = "%msg%";
    return std::make_unique<RsyslogStreamReceiver>(dir.path(), o);
  }

  // Waits (bounded) until the connection sees the receiver's end.
  static bool seesClose(platform::StreamConnection* c) {
    platform::Clock& clock = platform::systemClock();
    // The deadline uses the monotonic clock, so setting the system time during a run neither
    // shortens nor stretches the wait.
    const std::int64_t deadline = clock.monotonicMs() + kTimeoutMs;
    while (clock.monotonicMs() < deadline) {
      if (c->peerClosed()) return true;
      // The close arrives at some time after its cause, so the state is polled: at 20 ms a step,
      // about 500 times at most before the caller gets false.
      clock.sleepMs(20);
    }
    return false;
  }
};

TEST_F(StreamTest, TcpDeliversFramesInOrderAndSeesTheReceiverGo) {
  RsyslogStreamOptions o;
  o.format = "%msg%";
  RsyslogStreamReceiver rsyslog(dir.path(), o);
  // A machine without a usable receiver skips the test, while a receiver that is there but does
  // not start fails it.
  if (!rsyslog.available()) GTEST_SKIP() << rsyslog.error();
  ASSERT_TRUE(rsyslog.start()) << rsyslog.error();
  std::string error;
  auto c = platform::connectTcpStream(platform::Endpoint{kLoopback, rsyslog.port()}, kTimeoutMs, &error);
  ASSERT_TRUE(c) << error;
  EXPECT_FALSE(c->peerClosed());
  std::vector<std::string> expected;
  for (int i = 0; i < 500; ++i) {
    // The last two bytes are one character in UTF-8, so byte and character counts differ: "message
    // 0 ü" has 11 characters but 12 bytes. A length counted in characters would cut the frame
    // short and put the following ones out of step.
    expected.push_back("message " + std::to_string(i) + " \xc3\xbc");
    const std::string f = frame(message(expected.back()));
    ASSERT_TRUE(c->sendAll(f.data(), f.size(), kTimeoutMs, &error)) << error;
  }
  std::vector<std::string> lines;
  // Waiting for the full count before stopping the receiver keeps delivery and close apart: lines
  // still under way at the stop could otherwise be lost.
  ASSERT_TRUE(rsyslog.waitForLines(expected.size(), &lines)) << rsyslog.error();
  EXPECT_EQ(lines, expected);

  // The client's end stays open here, so a close seen afterwards can only come from the receiver's
  // side.
  rsyslog.stop();
  EXPECT_TRUE(seesClose(c.get()));
}

TEST_F(StreamTest, TcpConnectToAClosedPortFailsWithTheReason) {
  // A bound socket that does not listen: connections to it are refused.
  platform::Socket holder = platform::tcpBindOnly(kLoopback, 0);
  ASSERT_NE(holder, platform::kInvalidSocket);
  // Port 0 let the system pick a free port, so the number has to be read back from the socket.
  const platform::Endpoint to{kLoopback, platform::localPort(holder)};
  std::string error;
  EXPECT_FALSE(platform::connectTcpStream(to, kTimeoutMs, &error));
  EXPECT_NE(error.find("cannot connect to " + platform::dottedAddress(kLoopback) + ":" + std::to_string(to.port)),
            std::string::npos)
      << error;
  EXPECT_FALSE(platform::connectTlsStream(to, trusting("ca.pem"), kTimeoutMs, &error));
  EXPECT_NE(error.find("cannot connect to"), std::string::npos) << error;
  // The socket is held until both attempts are over; if it were closed earlier, another process
  // could be given the port and start listening on it.
  platform::closeSocket(holder);
}

TEST_F(StreamTest, TlsDeliversWhenTheCertificateChainsToTheCaAndCarriesTheName) {
  auto rsyslog = tlsReceiver("server");
  if (!rsyslog->available()) GTEST_SKIP() << rsyslog->error();
  ASSERT_TRUE(rsyslog->start()) << rsyslog->error();
  const platform::Endpoint to{kLoopback, rsyslog->port()};
  // The certificate carries DNS localhost and IP 127.0.0.1; no name given
  // means the destination's address.
  const char* names[] = {"localhost", "127.0.0.1", ""};
  // Declared outside the loop because one receiver serves the three connections and its output
  // keeps growing: 3, 6, then 9 lines are expected, with the earlier ones still in front.
  std::vector<std::string> expected;
  for (const char* name : names) {
    std::string error;
    auto c = platform::connectTlsStream(to, trusting("ca.pem", name), kTimeoutMs, &error);
    ASSERT_TRUE(c) << "server name '" << name << "': " << error;
    for (int i = 0; i < 3; ++i) {
      // The quotes keep the empty name visible: its lines read "to '' 0" to "to '' 2".
      expected.push_back(std::string("to '") + name + "' " + std::to_string(i));
      const std::string f = frame(message(expected.back()));
      ASSERT_TRUE(c->sendAll(f.data(), f.size(), kTimeoutMs, &error)) << error;
    }
    EXPECT_FALSE(c->peerClosed());
    // One connection's messages at a time: rsyslog may interleave sessions.
    std::vector<std::string> lines;
    ASSERT_TRUE(rsyslog->waitForLines(expected.size(), &lines)) << rsyslog->error() << rsyslog->log();
    EXPECT_EQ(lines, expected);
  }
}

TEST_F(StreamTest, TlsRefusesAReceiverItCannotTrustAndSaysWhy) {
  struct Case {
    const char* cert;        // the receiver's certificate
    const char* ca;          // the CA file the client trusts
    const char* serverName;  // the name the client checks
    const char* reason;
  } cases[] = {
      {"other-server", "ca.pem", "localhost", "does not chain to a certificate of the CA file"},
      {"server", "other-ca.pem", "localhost", "does not chain to a certificate of the CA file"},
      {"expired", "ca.pem", "localhost", "has expired"},
      {"wrong-name", "ca.pem", "localhost", "is not for localhost"},
      {"server", "ca.pem", "other-host.example", "is not for other-host.example"},
      // Address names: wrong-name.pem carries 127.0.0.2, server.pem 127.0.0.1.
      {"wrong-name", "ca.pem", "", "is not for 127.0.0.1"},
      {"wrong-name", "ca.pem", "127.0.0.1", "is not for 127.0.0.1"},
      {"server", "ca.pem", "127.0.0.2", "is not for 127.0.0.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cert) + " / " + c.ca + " / '" + c.serverName + "'");
    // The certificate is fixed when a receiver starts, so each row gets a receiver of its own,
    // which goes away at the end of the round.
    auto rsyslog = tlsReceiver(c.cert);
    if (!rsyslog->available()) GTEST_SKIP() << rsyslog->error();
    ASSERT_TRUE(rsyslog->start()) << rsyslog->error();
    const platform::Endpoint to{kLoopback, rsyslog->port()};
    std::string error;
    auto conn = platform::connectTlsStream(to, trusting(c.ca, c.serverName), kTimeoutMs, &error);
    EXPECT_FALSE(conn);
    // The address and the common wording are checked here and the row's own reason below, so a
    // failure shows which half of the text is off.
    EXPECT_NE(error.find("TLS connection to 127.0.0.1:" + std::to_string(to.port) + " refused: the receiver's certificate "),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(StreamTest, TlsClientCertificateIsAcceptedByAReceiverThatDemandsOne) {
  auto rsyslog = tlsReceiver("server", true);
  if (!rsyslog->available()) GTEST_SKIP() << rsyslog->error();
  ASSERT_TRUE(rsyslog->start()) << rsyslog->error();
  const platform::Endpoint to{kLoopback, rsyslog->port()};

  // Without a certificate the receiver ends the connection (with TLS 1.3
  // only after the client's side of the handshake is done): nothing arrives.
  std::string error;
  auto without = platform::connectTlsStream(to, trusting("ca.pem"), kTimeoutMs, &error);
  // Both outcomes are accepted, since the protocol version decides when the refusal shows: either
  // the connect itself fails, or it succeeds and the receiver closes the connection afterwards.
  if (without) {
    const std::string f = frame(message("without a certificate"));
    // The result is left unchecked on purpose: the bytes may go into the local send buffer before
    // the receiver's refusal arrives, or the send may already fail. What counts is the close, and
    // that the text is missing from the lines compared below.
    without->sendAll(f.data(), f.size(), kTimeoutMs, &error);
    EXPECT_TRUE(seesClose(without.get()));
  }

  platform::TlsSettings tls = trusting("ca.pem");
  tls.certFile = tlsCertFile("client.pem");
  tls.keyFile = tlsCertFile("client-key.pem");
  auto with = platform::connectTlsStream(to, tls, kTimeoutMs, &error);
  ASSERT_TRUE(with) << error;
  const std::string f = frame(message("with a certificate"));
  ASSERT_TRUE(with->sendAll(f.data(), f.size(), kTimeoutMs, &error)) << error;
  std::vector<std::string> lines;
  ASSERT_TRUE(rsyslog->waitForLines(1, &lines)) << rsyslog->error() << rsyslog->log();
  // Comparing the whole list also shows that the message of the connection without a certificate
  // was not written: it was sent first and would stand before this line.
  EXPECT_EQ(lines, (std::vector<std::string>{"with a certificate"}));
  EXPECT_FALSE(with->peerClosed());
}

TEST_F(StreamTest, TlsSettingsThatCannotBeUsedAreRefusedBeforeAnyByteIsSent) {
  auto rsyslog = tlsReceiver("server");
  if (!rsyslog->available()) GTEST_SKIP() << rsyslog->error();
  ASSERT_TRUE(rsyslog->start()) << rsyslog->error();
  const platform::Endpoint to{kLoopback, rsyslog->port()};
  struct Case {
    // The rows fill the settings in the order CA file, server name, client certificate, client
    // key. In the third row both files exist but the key belongs to the server's certificate, so
    // the mismatch of the pair has to be noticed, not a missing file.
    platform::TlsSettings tls;
    const char* says;
  } cases[] = {
      {{"", "localhost", "", ""}, "no CA file"},
      {{dir.file("missing.pem"), "localhost", "", ""}, "cannot use the CA file"},
      {{tlsCertFile("ca.pem"), "localhost", tlsCertFile("client.pem"), tlsCertFile("server-key.pem")},
       "cannot use the client certificate"},
      {{tlsCertFile("ca.pem"), "localhost", dir.file("missing.pem"), tlsCertFile("client-key.pem")},
       "cannot use the client certificate"},
  };
  // The rows share one receiver with a good certificate, so the settings are the only thing that
  // can make a connection fail.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(platform::connectTlsStream(to, c.tls, kTimeoutMs, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST_F(StreamTest, TlsRefusesAReceiverBelowTls12) {
  RsyslogStreamOptions o;
  o.tls = true;
  // Where OpenSSL allows TLS 1.1 only at security level 0, capping the protocol alone would leave
  // the receiver with no version to offer. The lowered level lets it answer with the old version,
  // which is the answer the client has to turn down.
  o.opensslCommands = {"MaxProtocol=TLSv1.1", "CipherString=DEFAULT@SECLEVEL=0"};
  RsyslogStreamReceiver rsyslog(dir.path(), o);
  if (!rsyslog.available()) GTEST_SKIP() << rsyslog.error();
  ASSERT_TRUE(rsyslog.start()) << rsyslog.error();
  const platform::Endpoint to{kLoopback, rsyslog.port()};
  std::string error;
  EXPECT_FALSE(platform::connectTlsStream(to, trusting("ca.pem"), kTimeoutMs, &error));
  EXPECT_NE(error.find("127.0.0.1:" + std::to_string(to.port)), std::string::npos) << error;
  // The check looks for the required version only and leaves open how the text names the
  // receiver's choice.
  EXPECT_NE(error.find("TLS 1.2 or newer"), std::string::npos) << error;
}

// A listener of our own that accepts and then neither reads nor answers.
class SilentPeer {
 public:
  // The system completes connections to a listening socket up to its backlog, so a client can
  // connect, and even send, before accept() is called or without it.
  SilentPeer() : listener_(platform::tcpListen(kLoopback, 0, 4)) {}
  // A peer that never accepted has only its listener to close.
  ~SilentPeer() {
    if (accepted_ != platform::kInvalidSocket) platform::closeSocket(accepted_);
    platform::closeSocket(listener_);
  }
  platform::Endpoint endpoint() const { return platform::Endpoint{kLoopback, platform::localPort(listener_)}; }
  // Call it after the client has connected, as it waits for a connection, and at most once per
  // peer, because a single accepted socket is kept for closing.
  void accept() { accepted_ = platform::tcpAccept(listener_, nullptr); }

 private:
  platform::Socket listener_;
  platform::Socket accepted_ = platform::kInvalidSocket;
};

TEST_F(StreamTest, EveryWaitEndsAtItsBound) {
  SilentPeer peer;
  std::string error;
  // The handshake gets no answer: the connection fails at its time-out.
  platform::Clock& clock = platform::systemClock();
  std::int64_t start = clock.monotonicMs();
  EXPECT_FALSE(platform::connectTlsStream(peer.endpoint(), trusting("ca.pem"), 300, &error));
  // The limit is far above the 300 ms asked for, so a slow machine passes while a wait without a
  // bound does not.
  EXPECT_LT(clock.monotonicMs() - start, 5000);
  EXPECT_NE(error.find("within 300 ms"), std::string::npos) << error;

  // A peer that does not read: sending fails once its buffers are full.
  SilentPeer sink;
  // The long time-out is for the connect alone; the sends below bring their own 300 ms.
  auto c = platform::connectTcpStream(sink.endpoint(), kTimeoutMs, &error);
  ASSERT_TRUE(c) << error;
  sink.accept();
  // Blocks of 1 MiB, at most 256 of them: up to 256 MiB is offered, meant to be far more than the
  // socket buffers of both ends take in.
  const std::string block(1 << 20, 'x');
  bool failed = false;
  start = clock.monotonicMs();
  // The first sends may succeed while the buffers still have room. The loop stops at the first
  // failure, so error keeps the text of that send.
  for (int i = 0; i < 256 && !failed; ++i) failed = !c->sendAll(block.data(), block.size(), 300, &error);
  EXPECT_TRUE(failed);
  // This limit covers the whole series, the sends that filled the buffers included, not just the
  // one that failed.
  EXPECT_LT(clock.monotonicMs() - start, 20000);
  EXPECT_NE(error.find("within 300 ms"), std::string::npos) << error;
}

}  // namespace
