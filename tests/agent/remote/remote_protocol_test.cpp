/*
 * Drives the remote administration from its single rules up to a real agent that reloads an
 * uploaded configuration. In the protocol tests a scripted FakeClient hands out request chunks and
 * records what is sent back, while the sink collects audit messages and counters note the reload
 * hooks. A test then compares reply, audit message, files in the folder and hook calls. The
 * listener tests replace the scripted client with loopback sockets and call poll() for each step.
 * sink.sent keeps growing between requests, so tests that loop clear it after each case.
 */
#include "agent/remote/remote_protocol.h"

#include <gtest/gtest.h>

#include <thread>

#include "agent/agent.h"
#include "agent_fakes.h"
#include "audit_texts.h"
#include "fake_client.h"
#include "platform/files.h"
#include "recording_sink.h"
#include "remote_client.h"
#include "test_support.h"

namespace {

using testsupport::FakeClient;
using testsupport::readFile;
using testsupport::SentMessage;
using testsupport::writeFile;

const char kPeer[] = "10.9.8.7";

// Builds the expected message number n. As used below: 1 address refused, 2 no request line, 3
// wrong pass key, 4 unknown directive, 5 configuration body cut short, 6 configuration refused, 7
// configuration taken, 8 key cut short, 9 key taken.
SentMessage auditMessage(int n, const std::string& peer = kPeer) {
  return {remotetest::auditFacility(n), remotetest::auditSeverity(n), remotetest::auditText(n, peer)};
}

std::string field(std::int32_t v) { return agent::encodeLengthField(v); }

// Its destination differs from the one set in SetUp(), so a stored upload shows whether the
// agent's own values were put in.
const char kGoodConfig[] = "DestinationAddress 9.9.9.9\nDestinationPort 9\nMessagePrefix up\n";

// Runs requests against a RemoteAdministration whose files lie in a temporary folder. Tests change
// config.settings after admin has been built and expect the next request to follow, so admin has
// to read the live configuration and not values taken at construction.
class RemoteProtocolTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    config.settings.destinationAddress = "10.1.2.3";
    config.settings.destinationPort = 514;
    config.settings.listenAuthMode = 3;
    config.settings.listenPassKey = "Secret";
    writeFile(files.configFile, "DestinationAddress 10.1.2.3\nDestinationPort 514\n");
    admin.setOwnAddress(kPeer);  // so that mode 3 lets kPeer in
  }
  // Hands the client back after the exchange so that a test can look at its sends. The default
  // peer equals the own address given in SetUp(), which gets it past the address check; a test of
  // refusals passes another one.
  FakeClient serve(std::vector<std::string> chunks, const std::string& peer = kPeer) {
    FakeClient client(std::move(chunks));
    admin.serve(client, peer);
    return client;
  }
  // Only the given files are in the folder.
  void expectFiles(std::vector<std::string> names) {
    // Listing the whole folder, and not just asking for known names, also catches a temporary file
    // left behind under a name the test does not know. Both lists are sorted, so the order of the
    // directory listing does not matter.
    std::vector<platform::DirectoryEntry> entries;
    platform::listMatching(dir.file("*"), &entries);
    std::vector<std::string> found;
    for (const auto& e : entries) found.push_back(e.name);
    std::sort(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(found, names);
  }

  agent::AgentConfig config;
  testsupport::RecordingSink sink;
  testsupport::FakeClock clock;
  agent::RemoteFiles files{dir.file("QX-sysmsg.cnf"), dir.file("QX-sysmsg.key"), dir.file("dump.tmp")};
  int reloads = 0;
  int keyLoads = 0;
  // Starts at -1, which no test expects, so that an offset of 0 proves the dump hook was called.
  long dumpOffset = -1;
  // Declared after the members it is built from, since members are constructed in order of
  // declaration. The dump hook stands in for the collector: it notes the offset and writes a fixed
  // file of two lines for the protocol code to send.
  agent::RemoteAdministration admin{config, sink, clock, files,
                                    agent::RemoteHooks{[this] { ++reloads; }, [this] { ++keyLoads; },
                                                       [this](long offset, const std::string&, const std::string& f) {
                                                         dumpOffset = offset;
                                                         writeFile(f, "2011/01/01 00:00:00 a\nline two\n");
                                                       }}};
};

TEST(RemoteRulesTest, AddressCheck) {
  struct Case {
    const char* peer;
    bool allowed;
  };
  const Case cases[] = {
      {"127.0.0.1", true},  {"127.0.0.5", true},   {"127.255.1.2", true}, {"10.1.2.99", true},  // own
      {"10.1.2.3", true},                                                                       // destination
      {"10.1.2.4", false},  {"128.0.0.1", false},  {"1.127.0.1", false},  {"10.1.2.30", false},
  };
  for (const Case& c : cases) EXPECT_EQ(agent::addressAllowed(c.peer, "10.1.2.99", "10.1.2.3"), c.allowed) << c.peer;
  // A loopback destination admits no further peers, and an empty own address matches nobody.
  EXPECT_FALSE(agent::addressAllowed("10.0.0.1", "", "127.0.0.1"));
}

// The mode works as two bits: 1 checks the address, 2 the pass key, 3 both and 0 neither. The key
// is what follows the four characters of the directive and its blank. Letter case is ignored, but
// a trailing blank or carriage return makes it a different key. With an empty key, "get" passes
// even without its blank.
TEST(RemoteRulesTest, ModesAndPassKey) {
  EXPECT_FALSE(agent::modeChecksAddress(0));
  EXPECT_TRUE(agent::modeChecksAddress(1));
  EXPECT_FALSE(agent::modeChecksAddress(2));
  EXPECT_TRUE(agent::modeChecksAddress(3));
  EXPECT_FALSE(agent::modeChecksPassKey(1));
  EXPECT_TRUE(agent::modeChecksPassKey(2));
  EXPECT_TRUE(agent::modeChecksPassKey(3));
  EXPECT_TRUE(agent::passKeyAccepted("get sECRET", "Secret"));
  EXPECT_FALSE(agent::passKeyAccepted("get Secret\r", "Secret"));
  EXPECT_FALSE(agent::passKeyAccepted("get Secret ", "Secret"));
  EXPECT_TRUE(agent::passKeyAccepted("get", ""));
  EXPECT_TRUE(agent::passKeyAccepted("get ", ""));
}

TEST(RemoteRulesTest, LengthFieldIsLittleEndianAndSigned) {
  // 2500 is 0x09c4, so the low byte c4 goes first. The length is given explicitly because the
  // string would otherwise end at its first zero byte.
  EXPECT_EQ(field(2500), std::string("\xc4\x09\x00\x00", 4));
  EXPECT_EQ(field(-1), std::string("\xff\xff\xff\xff", 4));
  // The smallest 32-bit value is written as a difference because 2147483648 does not fit an int,
  // so the minus sign would apply to a wider type.
  const std::int32_t values[] = {0, 1, 255, 256, 2500, 0x7fffffff, -1, -2147483647 - 1};
  for (std::int32_t v : values) EXPECT_EQ(agent::decodeLengthField(field(v).data()), v);
}

// The second argument is the Unicode mode. Without it tab and carriage return are dropped along
// with other control bytes and everything above 0x7e; with it 0xff alone is dropped.
TEST(RemoteRulesTest, UploadByteFilter) {
  for (int c = 0; c < 256; ++c) {
    bool printable = (c >= 0x20 && c <= 0x7e) || c == '\n';
    EXPECT_EQ(agent::keepUploadedByte(static_cast<unsigned char>(c), false), printable) << c;
    EXPECT_EQ(agent::keepUploadedByte(static_cast<unsigned char>(c), true), c != 0xff) << c;
  }
}

TEST(RemoteRulesTest, RequestLineEndsAndLimit) {
  struct Case {
    std::vector<std::string> chunks;
    std::string line;
  };
  // A line ends at a line feed, at a zero byte or with the connection, and may arrive in several
  // reads. It holds at most 1022 characters, so 5000 are cut to that. Bytes outside the printable
  // range pass unchanged here; the upload filter does not apply to request lines.
  const Case cases[] = {
      {{"get key\nmore"}, "get key"},
      {{std::string("get\0key\n", 8)}, "get"},
      {{"get key\r\n"}, "get key\r"},  // a carriage return is part of the line
      {{"g", "et k", "ey"}, "get key"},  // ended by the end of the connection
      {{"\n"}, ""},
      {{}, ""},
      {{std::string(5000, 'a') + "\n"}, std::string(1022, 'a')},
      {{std::string("\x01\xff\x80", 3) + "\n"}, std::string("\x01\xff\x80", 3)},
  };
  for (const Case& c : cases) {
    FakeClient client(c.chunks);
    EXPECT_EQ(agent::readRequestLine(client), c.line);
  }
  // The rest of an over-long line is read and dropped: the next line is intact.
  FakeClient client({std::string(3000, 'b') + "\nsecond\n"});
  agent::readRequestLine(client);
  EXPECT_EQ(agent::readRequestLine(client), "second");
}

TEST_F(RemoteProtocolTest, RefusalsGetNoBytesAndTheirMessage) {
  struct Case {
    int mode;
    std::string peer;
    std::vector<std::string> chunks;
    int message;
  };
  const Case cases[] = {
      {1, "10.1.2.4", {"get Secret\n"}, 1},
      {3, "10.1.2.4", {"get Secret\n"}, 1},
      {2, kPeer, {}, 2},
      {0, kPeer, {"\n"}, 2},
      {2, kPeer, {"get wrong\n"}, 3},
      {3, "127.0.0.5", {"get Secret\r\n"}, 3},
      {2, kPeer, {"ge"}, 3},
      {0, kPeer, {"ge"}, 4},
      {0, kPeer, {"set Secret\n"}, 4},
      {2, kPeer, {"bad Secret\n"}, 4},
      {2, kPeer, {"data://garbage\n"}, 3},  // wrong scrambler key: the failure text
  };
  for (const Case& c : cases) {
    config.settings.listenAuthMode = c.mode;
    FakeClient client = serve(c.chunks, c.peer);
    EXPECT_TRUE(client.sends.empty());
    // Stops the test here if there is no message, since the next line reads element 0.
    ASSERT_EQ(sink.sent.size(), 1u) << c.message;
    EXPECT_EQ(sink.sent[0], auditMessage(c.message, c.peer));
    sink.sent.clear();
  }
  EXPECT_EQ(reloads, 0);
  expectFiles({"QX-sysmsg.cnf"});
}

TEST_F(RemoteProtocolTest, TheAddressIsRefusedBeforeAnythingIsRead) {
  config.settings.listenAuthMode = 1;
  FakeClient client = serve({"get \n"}, "192.168.1.1");
  EXPECT_EQ(client.reads, 0);
  EXPECT_EQ(sink.sent, std::vector<SentMessage>{auditMessage(1, "192.168.1.1")});
}

TEST_F(RemoteProtocolTest, GetSendsChunksOf1000WithPauses) {
  std::string content(2500, 'c');
  writeFile(files.configFile, content);
  FakeClient client = serve({"GET secret\n"});  // a directive in capitals, the pass key in another case
  // The length field is a send of its own. The 2500 bytes then go as 1000, 1000 and 500, and three
  // pauses match the three chunks, so none belongs to the length field.
  EXPECT_EQ(client.sends, (std::vector<std::string>{field(2500), std::string(1000, 'c'), std::string(1000, 'c'),
                                                    std::string(500, 'c')}));
  EXPECT_EQ(clock.sleeps, (std::vector<int>{10, 10, 10}));
  EXPECT_TRUE(sink.sent.empty());
}

TEST_F(RemoteProtocolTest, GetStopsAtTheFirstFailedSend) {
  // A client that stops reading makes a send time out; the rest of the
  // reply is not offered, so the agent is back to its sources at once.
  writeFile(files.configFile, std::string(5000, 'c'));
  // Not made through serve(), because failSendsAfter must be set before the exchange starts. The
  // whole reply would take six sends, the length and five chunks. Two succeed, the third fails and
  // is counted as an attempt, and no fourth follows.
  FakeClient client({"GET secret\n"});
  client.failSendsAfter = 2;
  admin.serve(client, kPeer);
  EXPECT_EQ(client.sends, (std::vector<std::string>{field(5000), std::string(1000, 'c')}));
  EXPECT_EQ(client.sendAttempts, 3);
}

TEST_F(RemoteProtocolTest, GetCountsACarriageReturnAndLineFeedAsOne) {
  // Nine bytes are stored and eight are sent: the pair after "a" becomes one line feed, while the
  // lone carriage return after "b" stays. The length field has to give the converted size, or the
  // client would wait for a ninth byte.
  writeFile(files.configFile, std::string("a\r\nb\rc\n\x1a\xff", 9));
  config.settings.listenAuthMode = 0;
  FakeClient client = serve({"get \n"});
  EXPECT_EQ(client.sent(), field(8) + std::string("a\nb\rc\n\x1a\xff", 8));
}

// Not even a length field of 0 is sent, so the client can tell a missing file from an empty one.
TEST_F(RemoteProtocolTest, GetWithoutConfigurationFileSendsNothing) {
  platform::removeFile(files.configFile);
  FakeClient client = serve({"get Secret\n"});
  EXPECT_TRUE(client.sends.empty());
  EXPECT_TRUE(sink.sent.empty());
}

TEST_F(RemoteProtocolTest, ScrambledRequestLineIsDescrambled) {
  writeFile(files.configFile, "x");
  // The client picks a scrambled form without line feeds and zero bytes,
  // which would end the line early.
  remoteclient::Request request{"get ", "Secret", true, false};
  std::string line = remoteclient::requestLine(request);
  ASSERT_EQ(line.compare(0, 7, "data://"), 0);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.find('\0'), std::string::npos);
  FakeClient client = serve({line + "\n"});
  EXPECT_EQ(client.sent(), field(1) + "x");
}

TEST_F(RemoteProtocolTest, GoodUploadReplacesTheConfigurationAndReloads) {
  const std::string body = std::string(kGoodConfig) + "  \tLogFile\tx.log\x01\n";
  FakeClient client = serve({"put Secret\n", field(static_cast<std::int32_t>(body.size())), body});
  // The zero byte belongs to the reply, which is three bytes long.
  EXPECT_EQ(client.sends, std::vector<std::string>{std::string("OK\0", 3)});
  EXPECT_TRUE(client.closed);
  EXPECT_EQ(testsupport::splitLines(readFile(files.configFile)),
            (std::vector<std::string>{"DestinationAddress  10.1.2.3", "DestinationPort     514", "MessagePrefix up",
                                      "LogFilex.log"}));
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(sink.sent, std::vector<SentMessage>{auditMessage(7)});
  expectFiles({"QX-sysmsg.cnf"});
}

TEST_F(RemoteProtocolTest, FailedUploadsChangeNothing) {
  const std::string before = readFile(files.configFile);
  const std::string twoPorts = "DestinationAddress a\nDestinationPort 1\nDestinationPort 2\n";
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    bool ok;      // "OK" sent
    int message;  // 0: none
  };
  // "OK" goes out once the length field is complete and before the body is read, so a client sees
  // it even when the upload then fails. The length must come in one read: split into two and two
  // bytes it counts as missing, with neither reply nor message. In "no port" the body has exactly
  // the 20 announced bytes, so it fails on its content with 6 and not as short with 5.
  const Case cases[] = {
      {"short body", {"put Secret\n", field(100), "DestinationAddress a\n"}, true, 5},
      {"no body", {"put Secret\n", field(5)}, true, 5},
      {"huge length", {"put Secret\n", field(0x7fffffff), kGoodConfig}, true, 5},
      {"two ports", {"put Secret\n", field(static_cast<std::int32_t>(twoPorts.size())), twoPorts}, true, 6},
      {"no port", {"put Secret\n", field(20), "DestinationAddress a"}, true, 6},
      {"negative length", {"put Secret\n", field(-5), kGoodConfig}, true, 6},
      {"length in pieces", {"put Secret\n", field(60).substr(0, 2), field(60).substr(2), kGoodConfig}, false, 0},
      {"no length", {"put Secret\n"}, false, 0},
  };
  for (const Case& c : cases) {
    FakeClient client = serve(c.chunks);
    EXPECT_EQ(client.sent(), c.ok ? std::string("OK\0", 3) : std::string()) << c.what;
    if (c.message) {
      EXPECT_EQ(sink.sent, std::vector<SentMessage>{auditMessage(c.message)}) << c.what;
    } else {
      EXPECT_TRUE(sink.sent.empty()) << c.what;
    }
    sink.sent.clear();
    EXPECT_EQ(readFile(files.configFile), before) << c.what;
    expectFiles({"QX-sysmsg.cnf"});
  }
  EXPECT_EQ(reloads, 0);
}

TEST_F(RemoteProtocolTest, UnicodeModeKeepsEveryByteButFF) {
  config.settings.unicode = true;
  // Of the added line just 0xff goes, so \xfe stands directly before the exclamation mark in the
  // stored file. The tab and \x01, dropped in the other mode, stay.
  const std::string body = std::string(kGoodConfig) + "Prefix\t\x01\xfe\xff!\n";
  serve({"put Secret\n", field(static_cast<std::int32_t>(body.size())), body});
  std::string stored = readFile(files.configFile);
  EXPECT_NE(stored.find("Prefix\t\x01\xfe!"), std::string::npos);
}

TEST_F(RemoteProtocolTest, KeyUpload) {
  writeFile(files.keyFile, "old key\n");
  const std::string key = "line1\nline2\n//abc\n";
  FakeClient good = serve({"key Secret\n", field(static_cast<std::int32_t>(key.size())), key});
  EXPECT_EQ(good.sent(), std::string("OK\0", 3));
  EXPECT_EQ(testsupport::splitLines(readFile(files.keyFile)), testsupport::splitLines(key));
  EXPECT_EQ(keyLoads, 1);
  EXPECT_EQ(sink.sent, std::vector<SentMessage>{auditMessage(9)});
  sink.sent.clear();

  // 500 bytes are announced and 3 come. The key stored by the upload above must survive, and
  // keyLoads staying at 1 shows that the load hook did not run again.
  FakeClient shortKey = serve({"key Secret\n", field(500), "new"});
  EXPECT_EQ(shortKey.sent(), std::string("OK\0", 3));
  EXPECT_EQ(testsupport::splitLines(readFile(files.keyFile)), testsupport::splitLines(key));
  EXPECT_EQ(keyLoads, 1);
  EXPECT_EQ(sink.sent, std::vector<SentMessage>{auditMessage(8)});
  expectFiles({"QX-sysmsg.cnf", "QX-sysmsg.key"});
}

TEST_F(RemoteProtocolTest, DumpSendsTheFileOneBytePerCallAndRemovesIt) {
  clock.set(testsupport::utcSeconds(2011, 1, 2, 10, 0, 0));
  // The request and the client's clock line come in one chunk here, so reading the first line must
  // not swallow the second. The client is two minutes ahead of the agent's 10:00:00, which gives
  // 120.
  FakeClient client = serve({"dmp Secret\n2011/01/02 10:02:00\n"});
  EXPECT_EQ(dumpOffset, 120);
  const std::string dumped = "2011/01/01 00:00:00 a\nline two\n";
  // The dump has 31 bytes, 22 and 9 for its two lines, and each is a send of its own after the
  // length field: 32 sends.
  ASSERT_EQ(client.sends.size(), 1 + dumped.size());
  EXPECT_EQ(client.sends[0], field(static_cast<std::int32_t>(dumped.size())));
  EXPECT_EQ(client.sent().substr(4), dumped);
  expectFiles({"QX-sysmsg.cnf"});
}

TEST_F(RemoteProtocolTest, DumpWithUnreadableClockLineHasNoOffset) {
  serve({"dmp Secret\n", "not a time\n"});
  EXPECT_EQ(dumpOffset, 0);
  expectFiles({"QX-sysmsg.cnf"});
}

TEST_F(RemoteProtocolTest, ClientsClosingAtEveryBytePositionChangeNothing) {
  const std::string before = readFile(files.configFile);
  const std::string body = kGoodConfig;
  for (const char* directive : {"put ", "key "}) {
    const std::string exchange =
        std::string(directive) + "Secret\n" + field(static_cast<std::int32_t>(body.size())) + body;
    // cut stays below the full size, so no exchange is ever complete. With 11 bytes of request
    // line, 4 of length and 62 of body, 77 cuts are tried for each directive. The folder check
    // also proves that no key file appears.
    for (std::size_t cut = 0; cut < exchange.size(); ++cut) {
      // A cut inside the length field leaves that read short of 4 bytes.
      FakeClient client({exchange.substr(0, cut)});
      admin.serve(client, kPeer);
      EXPECT_EQ(readFile(files.configFile), before) << directive << cut;
      expectFiles({"QX-sysmsg.cnf"});
    }
  }
  EXPECT_EQ(reloads, 0);
  EXPECT_EQ(keyLoads, 0);
}

TEST_F(RemoteProtocolTest, RequestsOfEveryLengthAndBinaryBytes) {
  const std::string before = readFile(files.configFile);
  // A fixed seed gives the same bytes on each run, so a failure can be repeated. The arithmetic is
  // unsigned and wraps at 32 bits by definition. The seed is not reset between requests, so they
  // differ from one another.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<char>(seed >> 16);
  };
  // The sizes lie around the limits of the protocol: 4 bytes for a length field and 1022
  // characters for a request line. The rest go up to one megabyte to test long input.
  const std::size_t lengths[] = {0, 1, 3, 4, 5, 1021, 1022, 1023, 1024, 4096, 65536, 1 << 20};
  for (int mode = 0; mode <= 3; ++mode) {
    config.settings.listenAuthMode = mode;
    for (std::size_t length : lengths) {
      std::string request;
      for (std::size_t i = 0; i < length; ++i) request.push_back(next());
      // The second copy gives the code something to read after the request line has been taken.
      FakeClient client({request, request});
      admin.serve(client, kPeer);
      EXPECT_EQ(readFile(files.configFile), before) << mode << " " << length;
      expectFiles({"QX-sysmsg.cnf"});
    }
  }
  EXPECT_EQ(reloads, 0);
}

// The listener over real loopback sockets.
class RemoteListenerTest : public RemoteProtocolTest {
 protected:
  void SetUp() override {
    // Sockets have to be started before freePort() opens its probe. Mode 0 lets "get \n" through
    // without a key, and the time-out of one second keeps tests with a silent client short.
    platform::netStartup();
    RemoteProtocolTest::SetUp();
    config.settings.listenAuthMode = 0;
    config.settings.listenReadTimeoutSecs = 1;
    port = freePort();
    config.settings.listenPort = port;
  }
  // A port that was free a moment ago; the listener binds it itself, so
  // another program may take it first (see listen()).
  static std::uint16_t freePort() {
    // Port 0 lets the system choose a free one, which localPort then reports. 0x7f000001 is
    // 127.0.0.1.
    platform::Socket probe = platform::tcpListen(0x7f000001, 0, 1);
    const std::uint16_t p = platform::localPort(probe);
    platform::closeSocket(probe);
    return p;
  }
  // Makes the listener with the first poll. When another program took the
  // port between freePort() and the listener's bind, that poll fails with
  // the bind error (its only log line): the line is dropped and the next
  // poll tries another port.
  void listen() {
    admin.poll();
    for (int attempt = 0; attempt < 20 && !admin.listening(); ++attempt) {
      sink.logged.clear();
      port = freePort();
      config.settings.listenPort = port;
      admin.poll();
    }
    // A failed ASSERT returns from this helper and not from the test that called it, so a test
    // that relies on the listener may check again.
    ASSERT_TRUE(admin.listening());
  }
  platform::Socket connect() { return platform::tcpConnect(platform::Endpoint{0x7f000001, port}, 5000); }
  std::uint16_t port = 0;
};

TEST_F(RemoteListenerTest, PortZeroNeverListens) {
  config.settings.listenPort = 0;
  admin.poll();
  EXPECT_FALSE(admin.listening());
  EXPECT_TRUE(sink.logged.empty());
}

// An error is logged at the first failing poll and not repeated at the next: four failing polls of
// two kinds leave two lines. Silence in the log does not mean that the listener has stopped
// trying.
TEST_F(RemoteListenerTest, CreationErrorsAreLoggedOncePerProcess) {
  config.settings.listenPort = 65535;
  admin.poll();
  admin.poll();
  EXPECT_FALSE(admin.listening());
  EXPECT_EQ(sink.logged, std::vector<std::string>{"ERROR: Invalid TCP port. Remote config disabled."});

  agent::RemoteAdministration other(config, sink, clock, files, {});
  // Takes a port chosen by the system on all addresses and keeps it, so that the bind in the polls
  // below fails until holder is closed.
  platform::Socket holder = platform::tcpListen(0, 0, 1);  // the port is taken
  ASSERT_NE(holder, platform::kInvalidSocket);
  config.settings.listenPort = platform::localPort(holder);
  other.poll();
  other.poll();
  EXPECT_FALSE(other.listening());
  EXPECT_EQ(sink.logged.back(), "ERROR: Cannot bind TCP socket. Remote config disabled.");
  EXPECT_EQ(sink.logged.size(), 2u);
  platform::closeSocket(holder);
  other.poll();  // creation is tried again at every poll
  EXPECT_TRUE(other.listening());
}

TEST_F(RemoteListenerTest, ServesOneConnectionAndMakesTheListenerAgain) {
  writeFile(files.configFile, "abc");
  listen();  // nothing pending
  ASSERT_TRUE(admin.listening());
  EXPECT_TRUE(sink.logged.empty());

  // Connecting and sending work before poll() runs, because the system completes the connection on
  // the listening socket and buffers the bytes until the agent accepts it.
  platform::Socket c = connect();
  ASSERT_NE(c, platform::kInvalidSocket);
  ASSERT_EQ(platform::tcpSend(c, "get \n", 5), 5);
  std::string reply;
  // poll() serves the connection on this thread and returns when it is done, so the client's side
  // needs a thread of its own. The reader stops after 7 bytes, 4 of length and 3 of content, and
  // reply may be looked at after join() alone.
  std::thread reader([&] {
    char buf[64];
    int n;
    while (reply.size() < 7 && (n = platform::tcpReceive(c, buf, sizeof buf)) > 0) reply.append(buf, n);
    platform::closeSocket(c);  // lets the agent's wait for the close end
  });
  admin.poll();
  reader.join();
  EXPECT_EQ(reply, field(3) + "abc");
  EXPECT_EQ(sink.logged, std::vector<std::string>{"Remote configuration request received, from 127.0.0.1"});
  EXPECT_FALSE(admin.listening());  // closed after the connection
  admin.poll();
  EXPECT_TRUE(admin.listening());
}

// The read waits in the system (select), not on a clock a test can set, so
// the wait is measured. It never ends before its time-out; the upper bounds
// leave a loaded machine six seconds and more. Two settings, 1 and 7 seconds,
// tell the setting apart from any fixed wait (the 5-second default among them).
TEST_F(RemoteListenerTest, ASilentClientEndsWithTheReadTimeOut) {
  const struct {
    int timeoutSecs;
    std::int64_t atLeastMs;
    // 6900 is both the upper bound of the first case and the lower bound of the second. A fixed
    // wait of 5 seconds would pass the first and fail the second.
    std::int64_t underMs;
  } cases[] = {{1, 900, 6900}, {7, 6900, 60000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeoutSecs);
    config.settings.listenReadTimeoutSecs = c.timeoutSecs;
    sink.sent.clear();
    // Needed in each round, since the listener closes after serving a connection. The time-out is
    // set before it.
    listen();
    platform::Socket s = connect();
    ASSERT_NE(s, platform::kInvalidSocket);
    std::int64_t start = platform::systemClock().monotonicMs();
    admin.poll();  // the client sends nothing: the first read times out
    std::int64_t waited = platform::systemClock().monotonicMs() - start;
    EXPECT_EQ(sink.sent, std::vector<SentMessage>{auditMessage(2, "127.0.0.1")});
    EXPECT_GE(waited, c.atLeastMs);
    EXPECT_LT(waited, c.underMs);
    platform::closeSocket(s);
  }
}

TEST_F(RemoteListenerTest, AClientStoppingHalfWayThroughAnUploadEndsWithTheTimeOut) {
  const std::string before = readFile(files.configFile);
  listen();
  platform::Socket c = connect();
  // Announces 1000 bytes and sends 21 of them. poll() then waits for the rest until the time-out
  // and reports a short body.
  std::string start = "put \n" + field(1000) + "DestinationAddress a\n";
  ASSERT_EQ(platform::tcpSend(c, start.data(), start.size()), static_cast<int>(start.size()));
  admin.poll();
  EXPECT_EQ(sink.sent, std::vector<SentMessage>{auditMessage(5, "127.0.0.1")});
  EXPECT_EQ(readFile(files.configFile), before);
  expectFiles({"QX-sysmsg.cnf"});
  // The reply was sent before the wait for the body, so it is still there to be read after the
  // agent has given up.
  char ok[3];
  EXPECT_EQ(platform::tcpReceive(c, ok, 3), 3);
  platform::closeSocket(c);
}

// Uploads through the real upload path into a real agent and its reload:
// whatever the text, the destination and listen settings the agent runs
// with afterwards are its own, and a text the reader would stop on is
// refused before it replaces anything.
class UploadReloadTest : public testsupport::TempDirTest {
 protected:
  UploadReloadTest() : agent(agent::agentFiles(dir.file("QX-sysmsg")), clock, console) {}
  // The agent sends to a loopback address nobody listens on: the test
  // looks at its settings and audit messages only.
  std::string ownConfig(bool unicode) const {
    // The Unicode line is needed for the cases with a tab: without it the upload filter would
    // remove the tab before the configuration is read.
    return std::string(unicode ? "Unicode on\n" : "") +
           "DestinationAddress 127.0.0.2\nDestinationPort 9\nListenPort 4444\nListenAuthMode 3\n"
           "ListenPassKey Secret\nEventLog Application\n";
  }
  // Works on the agent's live config, so a reload through the hook shows up in agent.settings().
  // The key and dump hooks are empty, so this object is meant for "put" requests.
  agent::RemoteAdministration admin() {
    const agent::AgentFiles& f = agent.files();
    return agent::RemoteAdministration(agent.config(), sink, clock,
                                       agent::RemoteFiles{f.configFile, f.keyFile, dir.file("dump.tmp")},
                                       agent::RemoteHooks{[this] { agent.reloadConfiguration(); }, {}, {}});
  }

  testsupport::RecordingSink sink;
  testsupport::FakeClock clock;
  agenttest::RecordingConsole console;
  agent::Agent agent;
};

TEST_F(UploadReloadTest, TheAgentKeepsItsDestinationAndListenSettings) {
  const std::string head = "DestinationAddress 9.9.9.9\nDestinationPort 99\n";
  // With the X that follows, the value is 255 characters long, so the directive name after it
  // begins at the 256th.
  const std::string p254(254, 'p');
  struct Case {
    const char* what;
    bool unicode;
    std::string body;
    int message;  // 7 taken, 6 refused
    int listenPort;
  };
  const Case cases[] = {
      {"plain upload", false, head + "MessagePrefix up\n", 7, 4444},
      {"auth mode after the 255th character", false, head + "MessagePrefix " + p254 + "XListenAuthMode 0\n", 7,
       4444},
      {"pass key after the 255th character", false, head + "LogName " + p254 + "XListenPassKey \n", 7, 4444},
      {"listen port after the 255th character", false, head + "MessagePrefix " + p254 + "XListenPort 1\n", 7,
       55514},
      {"tab before the auth mode", true, head + "\tListenAuthMode 0\n", 7, 4444},
      {"tab before the pass key", true, head + " \tListenPassKey open\n", 7, 4444},
      {"tab before a second port", true, head + "\tDestinationPort 1\n", 6, 4444},
      {"second address after the 255th character", false,
       head + "MessagePrefix " + p254 + "XDestinationAddress 6.6.6.6\n", 6, 4444},
      {"invalid severity before the address", false,
       "EventLog System\nDefaultSeverity bogus\n" + head, 6, 4444},
      {"invalid facility after the address", false, head + "EventLog System\nDefaultFacility nowhere\n", 6, 4444},
  };
  for (const Case& c : cases) {
    writeFile(agent.files().configFile, ownConfig(c.unicode));
    // One agent serves all the cases, so settings and directives of the case before are cleared
    // before it starts again on a fresh file.
    agent.settings() = agent::AgentSettings();
    agent.config().directives.clear();
    ASSERT_TRUE(agent.startUp()) << c.what;
    const std::string before = readFile(agent.files().configFile);
    agent::RemoteAdministration remote = admin();
    FakeClient client({"put Secret\n", field(static_cast<std::int32_t>(c.body.size())), c.body});
    // The agent runs in mode 3; a loopback peer passes the address check and the request line
    // carries the key.
    remote.serve(client, "127.0.0.1");
    EXPECT_EQ(sink.sent, std::vector<SentMessage>{auditMessage(c.message, "127.0.0.1")}) << c.what;
    sink.sent.clear();
    // The file is compared for refused uploads alone, since one that is taken rewrites it. The
    // settings below are checked in both cases.
    if (c.message == 6) {
      EXPECT_EQ(readFile(agent.files().configFile), before) << c.what;
    }
    const agent::AgentSettings& s = agent.settings();
    EXPECT_EQ(s.destinationAddress, "127.0.0.2") << c.what;
    EXPECT_EQ(s.destinationPort, 9) << c.what;
    EXPECT_EQ(s.listenPort, c.listenPort) << c.what;
    EXPECT_EQ(s.listenAuthMode, 3) << c.what;
    EXPECT_EQ(s.listenPassKey, "Secret") << c.what;
    EXPECT_FALSE(platform::fileExists(agent.files().configFile + "_new")) << c.what;
  }
}

}  // namespace
