/*
 * Drives the relay engine through a fake network and clock, and checks the records it delivers,
 * queues, drops and logs. A test puts datagrams on the fake ports, calls step(), and reads the
 * result from io.delivered, the log or the queue. Records arrive masked, so payloads() unmasks
 * them and cuts off the header. When no more datagrams are waiting, a step spends one quiet second
 * of the fake clock, and the expected delays count it.
 */
#include "tsend/relay_engine.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/scramble.h"
#include "fake_relay_io.h"
#include "test_support.h"
#include "tsend/tunnel_record.h"

namespace {

using tsendtest::FakeRelayIo;

constexpr std::uint16_t kSyslogPort = 5140;
constexpr std::uint16_t kTrapPort = 1620;
constexpr std::uint16_t kDestinationPort = 6514;

class RelayEngineTest : public ::testing::Test {
 protected:
  RelayEngineTest() {
    settings.syslogListenPort = kSyslogPort;
    settings.trapListenPort = kTrapPort;
    settings.destinationPort = kDestinationPort;
    settings.destinationAddress = "127.0.0.1";
    settings.encryptKey = "my key";
  }

  // Builds the engine and opens its listeners; the start-up notice is
  // taken off the deliveries so that tests see only their own records.
  void start() {
    engine = std::make_unique<tsend::RelayEngine>(
        settings, io, clock, [this](const std::string& t) { log.push_back(t); },
        [this](const std::string& t) { fatal.push_back(t); },
        [](const std::string& t) { return common::descrambleText(t); });
    // The key stream comes first because opening the listeners already sends a masked start-up
    // notice.
    ASSERT_TRUE(engine->buildKeyStream());
    ASSERT_TRUE(engine->openListeners());
    if (!io.delivered.empty()) startupNotice = unmask(io.delivered.front().bytes);
    io.delivered.clear();
    // Also removes the line logged when the notice could not be sent because the destination was
    // down.
    log.clear();
  }

  std::string unmask(std::string bytes) const {
    // The mask is an XOR, so applying it to a copy of the delivered bytes gives the plain record
    // back.
    engine->keyStream().mask(&bytes);
    return bytes;
  }

  // The payloads of the records delivered so far, unmasked.
  std::vector<std::string> payloads() const {
    std::vector<std::string> out;
    for (const auto& d : io.delivered) out.push_back(unmask(d.bytes).substr(tsend::kRecordHeaderSize));
    return out;
  }

  testsupport::FakeClock clock;
  FakeRelayIo io{clock};
  tsend::TsendSettings settings;
  std::vector<std::string> log;
  std::vector<std::string> fatal;
  std::string startupNotice;
  // Declared last so that it is destroyed first, while the io, clock and text lists it works with
  // still exist.
  std::unique_ptr<tsend::RelayEngine> engine;
};

// The key stream and mask as the record format defines them, written out
// here independently of KeyStream.
std::string maskIndependently(const std::string& plain, const std::string& keyText) {
  std::string t;
  for (char c : keyText) {
    if (c != ' ' && !(c >= '\t' && c <= '\r')) t += c;
  }
  std::string out = plain;
  const std::size_t m = plain.size();
  for (std::size_t i = 0; i < m; ++i) {
    // A record of 21 bytes starts at key byte 21; one of 5000 bytes or more starts at 0. The index
    // wraps at 5000. With "my key" the text is "mykey", so the first byte is masked with t[1] =
    // 'y' XOR 26.
    const std::size_t k = ((m >= 5000 ? 0 : m) + i) % 5000;
    const unsigned char key = static_cast<unsigned char>(t[k % t.size()]) ^ static_cast<unsigned char>((t.size() + k) % 256);
    out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^ key);
  }
  return out;
}

TEST_F(RelayEngineTest, HelloBecomesOneMaskedTwentyOneByteRecord) {
  start();
  io.datagram(kSyslogPort, "<13>hello", 0x0a000009);
  engine->step();
  ASSERT_EQ(io.delivered.size(), 1u);
  EXPECT_EQ(io.delivered[0].to.address, 0x7f000001u);
  EXPECT_EQ(io.delivered[0].to.port, kDestinationPort);

  std::string plain("\x00\x0a\x00\x00\x09", 5);
  std::uint32_t sum = 0;
  const std::string payload = "<13>hello";
  // Each payload byte is XORed with its offset in the record, which starts at 12, and the results
  // are added. For this text the first term is 0x3c ^ 12 = 48 and the sum is 830.
  for (std::size_t i = 0; i < payload.size(); ++i) sum += static_cast<unsigned char>(payload[i]) ^ (12 + i);
  // The sum is stored lowest byte first, so 830 becomes 3e 03 00 00.
  for (int b = 0; b < 4; ++b) plain += static_cast<char>((sum >> (8 * b)) & 0xff);
  // Three zero bytes fill the header up to 12; the 9 bytes of text make 21.
  plain += std::string(3, '\0') + payload;
  ASSERT_EQ(plain.size(), 21u);
  EXPECT_EQ(io.delivered[0].bytes, maskIndependently(plain, "my key"));
}

// The cut at the first zero byte comes before line ends are removed from the tail; line ends
// inside the text stay. A datagram with nothing left still gives a record with an empty payload.
TEST_F(RelayEngineTest, SyslogTextIsCutAtZeroAndLoosesTrailingLineEnds) {
  const struct {
    std::string datagram;
    std::string payload;
  } cases[] = {
      {std::string("<13>hello\0\r\n", 12), "<13>hello"},
      {"<13>hello\r\n", "<13>hello"},
      {std::string("<13>hello\0junk", 14), "<13>hello"},
      {"a\r\nb", "a\r\nb"},
      {std::string("\0\r\n", 3), ""},
      {"\n\n", ""},
      {"", ""},
      {std::string("\xff\x01<x>", 5), std::string("\xff\x01<x>", 5)},
  };
  start();
  for (const auto& c : cases) io.datagram(kSyslogPort, c.datagram);
  engine->step();
  std::vector<std::string> expected;
  for (const auto& c : cases) expected.push_back(c.payload);
  EXPECT_EQ(payloads(), expected);
}

TEST_F(RelayEngineTest, ScrambledTextIsRelayedPlain) {
  start();
  // A scrambled byte can be zero, which would end the text early; take a
  // moment whose scrambled form has none.
  std::string scrambled = common::scrambleText("<14>secret text", clock);
  while (scrambled.find('\0') != std::string::npos) {
    clock.advanceMs(1);
    scrambled = common::scrambleText("<14>secret text", clock);
  }
  io.datagram(kSyslogPort, scrambled + std::string("\0", 1));
  io.datagram(kSyslogPort, common::scrambleText("<14>other key, long enough to hold the failure text", clock,
                                                "another scrambler key"));
  // Text scrambled with another key is replaced by the failure text, cut to the length of the
  // datagram. The short datagram is kept in a variable because its size decides the expected cut.
  const std::string shortOne = common::scrambleText("<14>x", clock, "another scrambler key");
  io.datagram(kSyslogPort, shortOne);
  engine->step();
  const std::string failure = common::kDescrambleFailureText;
  EXPECT_EQ(payloads(), (std::vector<std::string>{"<14>secret text", failure, failure.substr(0, shortOne.size())}));
}

TEST_F(RelayEngineTest, TrapIsRelayedByteForByteAndOthersDropped) {
  start();
  // The zero bytes inside and the 0xff at the end would show up a trap handled like syslog text.
  const std::string trap("\x30\x26\x02\x01\x00\x04\x06public\xa4\x19\x00\xff", 17);
  io.datagram(kTrapPort, trap, 0xc0a80105);
  io.datagram(kTrapPort, "not a trap");
  io.datagram(kTrapPort, "");
  engine->step();
  ASSERT_EQ(io.delivered.size(), 1u);
  const std::string record = unmask(io.delivered[0].bytes);
  EXPECT_EQ(tsend::recordType(record), tsend::kTrapRecord);
  EXPECT_EQ(tsend::recordSender(record), 0xc0a80105u);
  EXPECT_EQ(tsend::storedCheckSum(record), tsend::recordCheckSum(record));
  EXPECT_EQ(record.substr(tsend::kRecordHeaderSize), trap);
}

TEST_F(RelayEngineTest, MatchAddressFiltersSenders) {
  const struct {
    const char* pattern;
    std::uint32_t sender;
    bool relayed;
  } cases[] = {
      {"", 0xc0a80105, true},  // no pattern: every sender
      {"*", 0x0a010207, true},
      {"10.1.2.", 0x0a010207, true},
      {"10.1.2.", 0x6e010207, true},  // 110.1.2.7: found inside
      {"^10.1.2.", 0x0a010207, true},
      {"^10.1.2.", 0x6e010207, false},
      {"^10.1.2.", 0x0a010307, false},
      {"^10.1.2.3 ", 0x0a010203, true},
      {"^10.1.2.3 ", 0x0a01021e, false},  // 10.1.2.30
      {"^10.?.2.", 0x0a090207, true},
  };
  for (const auto& c : cases) {
    settings.matchAddress = c.pattern;
    start();
    io.datagram(kSyslogPort, "<13>x", c.sender);
    io.datagram(kTrapPort, "\x30\x00", c.sender);
    engine->step();
    // One syslog datagram and one trap come from the same sender, so the filter must pass or drop
    // both.
    EXPECT_EQ(io.delivered.size(), c.relayed ? 2u : 0u) << c.pattern << " " << platform::dottedAddress(c.sender);
  }
}

TEST_F(RelayEngineTest, StartupNoticeComesFromTheOwnAddress) {
  io.ownAddressValue = 0xc0a80001;
  start();
  EXPECT_EQ(tsend::recordType(startupNotice), tsend::kSyslogRecord);
  EXPECT_EQ(tsend::recordSender(startupNotice), 0xc0a80001u);
  EXPECT_EQ(startupNotice.substr(tsend::kRecordHeaderSize), "<46>Vormetta Tunnel Sender Service startup.");

  // With no own address to be found, the notice is still sent, with sender 0.
  io.hasOwnAddress = false;
  start();
  EXPECT_EQ(tsend::recordSender(startupNotice), 0u);
}

TEST_F(RelayEngineTest, TrapPortFallsBackTo11162) {
  io.busyPorts = {kTrapPort};
  start();
  EXPECT_EQ(engine->trapPort(), tsend::kTrapFallbackPort);
  io.datagram(tsend::kTrapFallbackPort, "\x30\x01", 0x0a000009);
  engine->step();
  EXPECT_EQ(io.delivered.size(), 1u);
}

// The trap listener fails only when its fallback port is busy too, while the syslog listener has
// no second choice. 65536 is one above the highest port number.
TEST_F(RelayEngineTest, ListenerFailuresAreFatal) {
  const struct {
    std::set<std::uint16_t> busy;
    int trapPort;
    int syslogPort;
    const char* text;
  } cases[] = {
      {{kTrapPort, tsend::kTrapFallbackPort}, kTrapPort, kSyslogPort, "ERROR: Cannot listen to configured SNMP trap port"},
      {{kSyslogPort}, kTrapPort, kSyslogPort, "ERROR: Cannot listen to configured Syslog port"},
      {{}, 65536, kSyslogPort, "ERROR: Invalid \"TrapListenPort\" value in configuration file."},
      {{}, kTrapPort, 0, "ERROR: Invalid \"SyslogListenPort\" value in configuration file."},
  };
  for (const auto& c : cases) {
    FakeRelayIo fresh(clock);
    fresh.busyPorts = c.busy;
    settings.trapListenPort = c.trapPort;
    settings.syslogListenPort = c.syslogPort;
    fatal.clear();
    // The engine is built by hand because start() asserts that the listeners open.
    tsend::RelayEngine e(settings, fresh, clock, [](const std::string&) {},
                         [this](const std::string& t) { fatal.push_back(t); }, [](const std::string& t) { return t; });
    ASSERT_TRUE(e.buildKeyStream());
    EXPECT_FALSE(e.openListeners());
    EXPECT_EQ(fatal, (std::vector<std::string>{c.text}));
    EXPECT_TRUE(fresh.delivered.empty()) << "no start-up notice after a fatal error";
  }
}

// Nothing is left of such a key once its white space is removed, so no stream can be built.
TEST_F(RelayEngineTest, KeyOfOnlyWhiteSpaceIsFatal) {
  settings.encryptKey = " \t\v\f\r\n";
  tsend::RelayEngine e(settings, io, clock, [](const std::string&) {},
                       [this](const std::string& t) { fatal.push_back(t); }, [](const std::string& t) { return t; });
  EXPECT_FALSE(e.buildKeyStream());
  EXPECT_EQ(fatal, (std::vector<std::string>{"No \"EncryptKey\" value in configuration file"}));
}

TEST_F(RelayEngineTest, StepWaitsOneSecondAndEndsOnQuietOrError) {
  start();
  io.datagram(kSyslogPort, "<13>a");
  io.datagram(kTrapPort, "\x30");
  engine->step();
  // One wait that finds both datagrams, then a quiet one.
  ASSERT_FALSE(io.waitTimeouts.empty());
  for (int t : io.waitTimeouts) EXPECT_EQ(t, 1000);
  EXPECT_EQ(io.delivered.size(), 2u);
  io.waitTimeouts.clear();
  // A failed wait ends the step at once: one wait is made and the waiting datagram is not taken,
  // so the count of deliveries stays at 2.
  io.waitFails = true;
  io.datagram(kSyslogPort, "<13>b");
  engine->step();
  EXPECT_EQ(io.waitTimeouts.size(), 1u);
  EXPECT_EQ(io.delivered.size(), 2u);
}

TEST_F(RelayEngineTest, QueuedRecordsFollowTheReestablishedNoticeWithTheirDelay) {
  settings.bufferData = true;
  io.destinationUp = false;
  start();
  const std::int64_t t0 = clock.now();
  for (const char* text : {"<13>one", "<13>two", "<13>three"}) io.datagram(kSyslogPort, text);
  engine->step();  // quiet second: now t0 + 1
  // The start-up notice that could not be sent is not among the queued records.
  EXPECT_EQ(engine->queue().count(), 3u);
  // Three queued records cost one connection attempt and one log line, not three.
  EXPECT_EQ(log, (std::vector<std::string>{"Cannot connect to destination. No message sent."}));
  io.datagram(kSyslogPort, "<13>four");
  io.datagram(kTrapPort, "\x30trap");
  io.datagram(kSyslogPort, "");
  engine->step();  // queued at t0 + 1, now t0 + 2
  EXPECT_EQ(engine->queue().count(), 6u);
  EXPECT_EQ(log.size(), 2u) << "one failed attempt per quiet second";

  io.destinationUp = true;
  clock.set(t0 + 11);  // the step's quiet second makes it t0 + 12
  engine->step();
  // The first three were queued at t0 and go out at t0 + 12; "four" was queued at t0 + 1 and
  // waited 11 seconds. The trap stands before "four" because a wait that finds both ports takes
  // the trap first. Neither the trap nor the empty text gets a delay suffix.
  EXPECT_EQ(payloads(), (std::vector<std::string>{
                            "<44>Vormetta QX-tsend.exe: Network connection re-established. Sending 6 queued messages "
                            "pending transmission since previous network interruption.",
                            "<13>one (Delayed: 12 secs)", "<13>two (Delayed: 12 secs)", "<13>three (Delayed: 12 secs)",
                            "\x30trap", "<13>four (Delayed: 11 secs)", ""}));
  EXPECT_TRUE(engine->queue().empty());
  EXPECT_EQ(engine->failureCount(), 0);

  // Up again: no notice, and ten seconds or less carries no suffix.
  io.delivered.clear();
  io.datagram(kSyslogPort, "<13>five");
  engine->step();
  clock.advance(9);
  engine->step();
  // The second step sends nothing more, so a delivered record has left the queue.
  EXPECT_EQ(payloads(), (std::vector<std::string>{"<13>five"}));
}

TEST_F(RelayEngineTest, DelayStartsAfterTenSeconds) {
  settings.bufferData = true;
  start();
  io.destinationUp = false;
  io.datagram(kSyslogPort, "<13>ten");
  engine->step();  // queued at t, now t + 1
  io.destinationUp = true;
  clock.advance(8);
  // 1 + 8 + 1 seconds make exactly ten, which carries no suffix.
  engine->step();  // now t + 10
  io.destinationUp = false;
  io.datagram(kSyslogPort, "<13>eleven");
  engine->step();
  io.destinationUp = true;
  clock.advance(9);
  engine->step();  // t' + 11
  const auto p = payloads();
  // Each of the two outages ends with its own notice, so the messages stand at 1 and 3.
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[1], "<13>ten");
  EXPECT_EQ(p[3], "<13>eleven (Delayed: 11 secs)");
}

TEST_F(RelayEngineTest, FullQueueKeepsTheLast10000InOrder) {
  settings.bufferData = true;
  io.destinationUp = false;
  start();
  // One more than the queue holds, so m1, the oldest, is the one given up.
  for (int i = 1; i <= 10001; ++i) io.datagram(kSyslogPort, "<13>m" + std::to_string(i));
  engine->step();
  EXPECT_EQ(engine->queue().count(), tsend::kQueueSlots);
  io.destinationUp = true;
  engine->step();
  const auto p = payloads();
  ASSERT_EQ(p.size(), 10001u);
  EXPECT_NE(p[0].find("Sending 10000 queued messages"), std::string::npos);
  // The notice takes place 0, so m2 stands at place 1 and m10001 at place 10000.
  for (int i = 2; i <= 10001; ++i) ASSERT_EQ(p[i - 1], "<13>m" + std::to_string(i));
}

TEST_F(RelayEngineTest, WithoutQueueAnUndeliveredRecordIsLostAndLogged) {
  io.destinationUp = false;
  start();
  io.datagram(kSyslogPort, "<13>a");
  io.datagram(kSyslogPort, "<13>b");
  engine->step();
  io.destinationUp = true;
  engine->step();
  engine->step();
  EXPECT_TRUE(io.delivered.empty()) << "lost, and no re-established notice";
  // Each record makes its own attempt when there is no queue, hence two lines here against one per
  // quiet second with a queue.
  EXPECT_EQ(log, (std::vector<std::string>(2, "Cannot connect to destination. No message sent.")));
}

TEST_F(RelayEngineTest, FailedOrShortSendIsAFailedDelivery) {
  for (bool failOutright : {true, false}) {
    SCOPED_TRACE(failOutright ? "send fails" : "send is short");
    for (bool buffered : {false, true}) {
      settings.bufferData = buffered;
      start();
      io.sendFails = failOutright;
      // A limit of 5 lets part of the record through; -1 means no limit.
      io.sendLimit = failOutright ? -1 : 5;
      io.datagram(kSyslogPort, "<13>kept");
      engine->step();
      ASSERT_EQ(log.size(), 1u);
      // rfind() from position 0 tests for the beginning of the line; the reason after the dash is
      // left open.
      EXPECT_EQ(log[0].rfind("Cannot send to destination. Message not delivered - ", 0), 0u) << log[0];
      EXPECT_EQ(engine->queue().count(), buffered ? 1u : 0u);
      io.sendFails = false;
      io.sendLimit = -1;
      // Drops what the failed attempt may have left, so that only the next step's sends are
      // compared.
      io.delivered.clear();
      engine->step();
      if (buffered) {
        const auto p = payloads();
        ASSERT_EQ(p.size(), 2u);
        EXPECT_NE(p[0].find("Sending 1 queued"), std::string::npos);
        // After a short send the whole record is sent again, not just the rest of it.
        EXPECT_EQ(p[1], "<13>kept");
      } else {
        EXPECT_TRUE(io.delivered.empty());
      }
    }
  }
}

// The count includes the 12-byte header: 3 + 12 = 15 for the trap and 9 + 12 = 21 for the text.
TEST_F(RelayEngineTest, LogLocalLogsEachRecordsByteCount) {
  settings.logLocal = true;
  start();
  io.datagram(kSyslogPort, "<13>hello");
  io.datagram(kTrapPort, "\x30\x01\x02");
  engine->step();
  // The same wait finds both; the trap is taken first.
  EXPECT_EQ(log, (std::vector<std::string>{"Message relayed to '127.0.0.1' - 15 bytes.",
                                           "Message relayed to '127.0.0.1' - 21 bytes."}));
}

TEST_F(RelayEngineTest, OverlongDatagrams) {
  settings.logLocal = true;
  start();
  // 4986 bytes of payload and 12 of header make 4998. Longer syslog text is cut to that payload,
  // but a longer trap is dropped whole, since a cut one would no longer be the sender's message.
  io.datagram(kSyslogPort, std::string(4986, 's'));
  io.datagram(kSyslogPort, std::string(65507, 'l'));
  io.datagram(kTrapPort, "\x30" + std::string(4985, 't'));
  io.datagram(kTrapPort, "\x30" + std::string(4986, 'T'));
  engine->step();
  // Each wait finds both ports readable; traps are taken first.
  const auto p = payloads();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0], "\x30" + std::string(4985, 't'));
  EXPECT_EQ(p[1], std::string(4986, 's'));
  EXPECT_EQ(p[2], std::string(4986, 'l'));  // cut, not dropped
  // The order shows two rounds: the first relays the trap and then the text, the second drops the
  // long trap and then cuts and relays the long text.
  EXPECT_EQ(log, (std::vector<std::string>{"Message relayed to '127.0.0.1' - 4998 bytes.",
                                           "Message relayed to '127.0.0.1' - 4998 bytes.",
                                           "SNMP trap of 4987 bytes dropped: longer than 4986 bytes.",
                                           "Syslog datagram of 65507 bytes cut to 4986 bytes.",
                                           "Message relayed to '127.0.0.1' - 4998 bytes."}));
}

TEST_F(RelayEngineTest, DelaySuffixIsLeftOffWhenItWouldNotFit) {
  settings.bufferData = true;
  io.destinationUp = false;
  start();
  const std::string fits(4969 - 4, 'f');  // 12 + 4 + 4965 + " (Delayed: 20 secs)" = 5000
  const std::string tooLong(4970 - 4, 'x');  // 5001 with the suffix
  io.datagram(kSyslogPort, "<13>" + fits);
  io.datagram(kSyslogPort, "<13>" + tooLong);
  engine->step();
  io.destinationUp = true;
  // The first step used one second and the next one uses another, so the records are sent 20
  // seconds after they were queued.
  clock.advance(18);
  engine->step();
  const auto p = payloads();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1], "<13>" + fits + " (Delayed: 20 secs)");
  // The suffix is left off as a whole and the text goes out uncut.
  EXPECT_EQ(p[2], "<13>" + tooLong);
  // Place 0 is the notice; this record with its suffix fills the send buffer to the last byte.
  EXPECT_EQ(io.delivered[1].bytes.size(), tsend::kSendBufferSize);
}

}  // namespace
