/*
 * Follows messages through an output channel and checks what comes out at each end: the datagram
 * or stream frame, the console echo, the program log and the waits. A channel is built on a
 * settings object, a fake clock, a recording console and a log in a temporary folder, with a
 * loopback socket as receiver. Tests change the settings after the channel exists, mostly before
 * opening the socket, because the destination is fixed at that moment. Waits are read from the
 * fake clock's list of sleeps, so pacing is tested without real delay; only the stream tests
 * depend on real time.
 */
#include "agent/output/output_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "agent/output/syslog_format.h"
#include "agent_fakes.h"
#include "common/names.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/syserror.h"
#include "test_support.h"

namespace {

using testsupport::readFile;
using testsupport::splitLines;

// Opening the socket is a separate step, so that a test can first choose format, transport or
// port, or send with no socket at all. The channel is declared after the settings, clock and
// console it is constructed from.
class OutputTest : public testsupport::TempDirTest {
 protected:
  OutputTest() : channel(settings, clock, console, dir.file("QX-sysmsg.log")) {
    settings.destinationAddress = "127.0.0.1";
    settings.destinationPort = receiver.port();
  }
  void open() { ASSERT_EQ(channel.openSocket(), 0); }
  std::vector<std::string> logLines() { return splitLines(readFile(dir.file("QX-sysmsg.log"))); }
  // The datagrams sent so far, each with its zero byte.
  std::vector<std::string> received() { return receiver.drain(200); }

  testsupport::UdpReceiver receiver;
  agent::AgentSettings settings;
  testsupport::FakeClock clock;
  agenttest::RecordingConsole console;
  agent::OutputChannel channel;
};

TEST(OwnMessages, EachNameIsOneOfTheTableAndHasItsNumber) {
  using agent::OwnFacility;
  using agent::OwnSeverity;
  // These numbers end up in the priority of the agent's own messages: internal (5) with error (3)
  // gives 5 * 8 + 3 = 43, the "<43>" that the error report tests expect.
  const struct {
    OwnFacility facility;
    int number;
  } facilities[] = {{OwnFacility::Internal, 5}, {OwnFacility::Auth, 10}, {OwnFacility::Clock, 15}};
  for (const auto& c : facilities) {
    EXPECT_TRUE(common::isValidFacility(agent::nameOf(c.facility))) << agent::nameOf(c.facility);
    EXPECT_EQ(common::facilityNumber(agent::nameOf(c.facility)), c.number) << agent::nameOf(c.facility);
  }
  const struct {
    OwnSeverity severity;
    int number;
  } severities[] = {{OwnSeverity::Critical, 2}, {OwnSeverity::Error, 3}, {OwnSeverity::Warning, 4},
                    {OwnSeverity::Notice, 5},   {OwnSeverity::Info, 6},  {OwnSeverity::Debug, 7}};
  for (const auto& c : severities) {
    const std::string name = agent::nameOf(c.severity);
    EXPECT_TRUE(common::isValidSeverity(name)) << name;
    EXPECT_EQ(common::severityNumber(name), c.number) << name;
  }
}

// sendOwn() turns the two enum values into names and hands them to the ordinary send operation,
// which the sink records.
TEST(OwnMessages, GoThroughTheSendOperationByName) {
  agenttest::RecordingSink sink;
  sink.sendOwn(agent::OwnFacility::Auth, agent::OwnSeverity::Notice, "text");
  ASSERT_EQ(sink.sent.size(), 1u);
  EXPECT_EQ(sink.sent[0].facility, "auth");
  EXPECT_EQ(sink.sent[0].severity, "notice");
  EXPECT_EQ(sink.sent[0].text, "text");
}

TEST(Priority, FacilityTimesEightPlusSeverity) {
  // For example local1 is facility 17, so notice gives 17 * 8 + 5 = 141. The pair "other" and
  // "auto" gives 199, above 191, the highest value that facilities 0 to 23 can reach.
  const struct {
    const char* facility;
    const char* severity;
    int priority;
  } cases[] = {{"user", "info", 14},     {"internal", "error", 43}, {"clock", "debug", 127},
               {"local1", "notice", 141}, {"kernel", "emergency", 0}, {"other", "auto", 199}};
  for (const auto& c : cases) EXPECT_EQ(agent::priorityOf(c.facility, c.severity), c.priority) << c.facility;
}

TEST(DatagramText, PrefixAndCut) {
  EXPECT_EQ(agent::datagramText(14, "", "abc"), "<14>abc");
  EXPECT_EQ(agent::datagramText(14, "host1", "abc"), "<14>host1 abc");
  // The blank after the prefix stays even when the text is empty.
  EXPECT_EQ(agent::datagramText(14, "host1", ""), "<14>host1 ");
  // The cut applies to the whole text, priority included: "<127>" takes 5 of the 1023 characters
  // and leaves room for 1018. With the zero byte a datagram is then at most 1024 bytes.
  EXPECT_EQ(agent::datagramText(127, "", std::string(3000, 'x')).size(), 1023u);
}

TEST_F(OutputTest, PrefixedDatagramIsTextAndOneZeroByte) {
  settings.messagePrefix = "host1";
  open();
  channel.send("user", "info", "abc");
  EXPECT_EQ(received(), std::vector<std::string>{std::string("<14>host1 abc\0", 14)});
}

TEST_F(OutputTest, LongTextGivesTheLongestDatagram) {
  open();
  channel.send("user", "info", std::string(3000, 'x'));
  std::vector<std::string> got = received();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].size(), 1024u);
  EXPECT_EQ(got[0].substr(0, 5), "<14>x");
  EXPECT_EQ(got[0].back(), '\0');
}

// One timeline per case: seconds since the previous message, text,
// severity, and whether the message goes out.
TEST_F(OutputTest, DuplicateFilter) {
  struct Step {
    int after;
    std::string text;
    const char* severity;
    bool sent;
  };
  // These lengths put the differing character exactly at the limit: after 49 equal characters it
  // is the 50th and still counts, after 50 it is the 51st and is ignored.
  const std::string fifty(50, 'q');
  const std::string fortyNine(49, 'q');
  const std::string fortyEight(48, 'q');
  // A repeat is dropped while the gap is at most the window, so 3 s is dropped and 4 s is sent.
  // The gap runs from the previous occurrence even if that was dropped: in the 2 s case the last
  // repeat comes 8 s after the only message sent. Only the message directly before is compared, so
  // a, b, a all go out.
  const struct {
    const char* what;
    int window;
    std::vector<Step> steps;
  } cases[] = {
      {"first message, window 3", 3, {{0, "a", "info", true}}},
      {"repeat after 3 s dropped, after 4 s sent", 3, {{0, "a", "info", true}, {3, "a", "info", false}, {4, "a", "info", true}}},
      {"repeated every 2 s: sent once", 3,
       {{0, "a", "info", true}, {2, "a", "info", false}, {2, "a", "info", false}, {2, "a", "info", false},
        {2, "a", "info", false}}},
      {"letter case does not count", 3, {{0, "Disk Full", "info", true}, {1, "DISK full", "info", false}}},
      {"only 50 characters count", 3, {{0, fifty + "one", "info", true}, {1, fifty + "two", "info", false}}},
      {"a difference in the 50th character counts", 3,
       {{0, fortyNine + "a-tail", "info", true}, {1, fortyNine + "b-tail", "info", true}}},
      {"a difference in the 49th character counts", 3,
       {{0, fortyEight + "ab-tail", "info", true}, {1, fortyEight + "bb-tail", "info", true}}},
      {"50 equal characters, one text ends there", 3, {{0, fifty, "info", true}, {1, fifty + "more", "info", false}}},
      {"shorter texts must be equal", 3, {{0, "abc", "info", true}, {1, "abcd", "info", true}, {1, "abc", "info", true}}},
      {"another severity is another message", 3, {{0, "a", "info", true}, {1, "a", "error", true}}},
      {"another text in between", 3, {{0, "a", "info", true}, {1, "b", "info", true}, {1, "a", "info", true}}},
      {"window 0 compares nothing", 0, {{0, "a", "info", true}, {0, "a", "info", true}, {0, "a", "info", true}}},
      {"window 5", 5, {{0, "a", "info", true}, {5, "a", "info", false}, {6, "a", "info", true}}},
  };
  // New settings, clock and channel for each case, so no remembered message carries over. The
  // receiver is shared and is emptied at the end of each round.
  for (const auto& c : cases) {
    agent::AgentSettings s;
    s.destinationAddress = "127.0.0.1";
    s.destinationPort = receiver.port();
    s.deduplicate = c.window;
    testsupport::FakeClock fake;
    agenttest::RecordingConsole echo;
    agent::OutputChannel out(s, fake, echo, dir.file("dedup.log"));
    out.setEcho(true);
    ASSERT_EQ(out.openSocket(), 0);
    std::string expected;
    std::size_t expectedSleeps = 0;
    for (const Step& step : c.steps) {
      fake.advance(step.after);
      out.send("user", step.severity, step.text);
      if (step.sent) {
        expected += std::string("user ") + step.severity + " " + step.text + "\n";
        // Counts sleeps and datagrams alike, as each message sent is followed by one message
        // delay.
        ++expectedSleeps;
      }
    }
    // A dropped message is not echoed, sent or delayed.
    EXPECT_EQ(echo.text(), expected) << c.what;
    EXPECT_EQ(fake.sleeps.size(), expectedSleeps) << c.what;
    EXPECT_EQ(receiver.drain(100).size(), expectedSleeps) << c.what;
  }
}

TEST_F(OutputTest, DelayEchoAndPlainDatagram) {
  settings.msgDelayMsecs = 250;
  open();
  channel.setEcho(true);
  channel.send("local1", "notice", "hello world");
  EXPECT_EQ(clock.sleeps, std::vector<int>{250});
  EXPECT_EQ(console.text(), "local1 notice hello world\n");
  EXPECT_EQ(received(), std::vector<std::string>{std::string("<141>hello world\0", 17)});
}

// Without a message rate every sent message is followed by exactly the
// message delay; with one, the limiter decides: never more than the rate
// in any second, and no wait while its burst lasts.
TEST_F(OutputTest, MessageDelayOrMessageRate) {
  // The delay of 5000 appears both without a rate, where it must be used, and with rate 700, where
  // it must not. The cases with a rate send more messages than one second allows, so the limiter
  // has to wait at least once.
  const struct {
    int rate;
    int delay;
    int messages;
  } cases[] = {{0, 10, 120}, {0, 5000, 3}, {1, 10, 4}, {20, 10, 65}, {700, 5000, 2500}};
  for (const auto& c : cases) {
    agent::AgentSettings s;
    s.deduplicate = 0;
    s.messageRate = c.rate;
    s.msgDelayMsecs = c.delay;
    testsupport::FakeClock fake;
    agenttest::RecordingConsole echo;
    // No socket: the echo shows what was sent, so that thousands of
    // datagrams need no receiver.
    agent::OutputChannel out(s, fake, echo, dir.file("rate.log"));
    out.setEcho(true);
    std::vector<std::int64_t> sentAt;
    for (int i = 0; i < c.messages; ++i) {
      out.send("user", "info", "m" + std::to_string(i));
      sentAt.push_back(fake.monotonicMs());
    }
    // Each message is echoed, so the limiter holds messages back but drops none.
    EXPECT_EQ(splitLines(echo.text()).size(), static_cast<std::size_t>(c.messages)) << c.rate;
    if (c.rate == 0) {
      EXPECT_EQ(fake.sleeps, std::vector<int>(c.messages, c.delay)) << c.rate;
      continue;
    }
    // The time after a send is when its datagram left: the wait comes first.
    std::size_t first = 0;
    // A sliding window: first moves up until it is less than 1000 ms before last, and the messages
    // from first to last must not exceed the rate. At rate 1, sends at 0 and 1000 ms fall in
    // different windows. first cannot pass last, where the difference is 0.
    for (std::size_t last = 0; last < sentAt.size(); ++last) {
      while (sentAt[last] - sentAt[first] >= 1000) ++first;
      ASSERT_LE(last - first + 1, static_cast<std::size_t>(c.rate)) << c.rate << " at message " << last;
    }
    // And the limiter does not hold the messages back more than it must.
    const std::int64_t tookMs = sentAt.back() - sentAt.front();
    // Allows the time for one message more than was sent, plus 3 percent. For 65 messages at rate
    // 20 that is 66 * 1000 / 20 = 3300 ms, raised to 3399.
    EXPECT_LE(tookMs, (c.messages + 1) * 1000LL / c.rate * 103 / 100) << c.rate;
    // front() needs a non-empty list, which holds because these cases exceed their rate.
    EXPECT_NE(fake.sleeps.front(), c.delay) << c.rate;
  }
}

TEST_F(OutputTest, WithAMessageRateADuplicateCostsNothing) {
  settings.messageRate = 1;
  settings.deduplicate = 3;
  channel.setEcho(true);
  channel.send("user", "info", "a");
  channel.send("user", "info", "a");  // dropped: no wait
  EXPECT_TRUE(clock.sleeps.empty());
  channel.send("user", "info", "b");
  // No fake time has passed since "a", so "b" waits the full second that rate 1 demands.
  EXPECT_EQ(clock.sleeps, std::vector<int>{1000});
  EXPECT_EQ(console.text(), "user info a\nuser info b\n");
}

TEST_F(OutputTest, LogLocalWritesTheDatagramText) {
  settings.logLocal = true;
  settings.messagePrefix = "h";
  clock.set(testsupport::utcSeconds(2011, 3, 13, 7, 6, 40));
  open();
  channel.send("user", "info", "abc");
  EXPECT_EQ(logLines(), std::vector<std::string>{"2011/03/13 07:06:40 : <14>h abc"});
  // Unlike the destination, this setting is read at each send: switching it off works without
  // reopening the socket.
  settings.logLocal = false;
  channel.send("user", "info", "def");
  EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(OutputTest, ProgramLogStopsAfter5000EntriesButErrorsGoOn) {
  open();
  // Entries 0 to 4999 fill the limit of 5000, and entry 5000 is dropped. The error report after it
  // is written regardless of the limit.
  for (int i = 0; i < 5001; ++i) channel.programLog("entry " + std::to_string(i));
  std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 5000u);
  EXPECT_EQ(lines.back(), "2011/03/13 07:06:40 : entry 4999");
  channel.errorReport("still written");
  lines = logLines();
  ASSERT_EQ(lines.size(), 5001u);
  EXPECT_EQ(lines.back(), "2011/03/13 07:06:40 : still written");
}

TEST_F(OutputTest, ErrorReport) {
  open();
  // Set after open() and directly before the report, because errorReport() picks up the system's
  // last error code and a socket call in between could change it.
  platform::setLastSystemError(13);
  channel.errorReport("Something broke.");
  EXPECT_EQ(channel.lastErrorCode(), 13u);
  EXPECT_EQ(console.text(), "ERROR: Something broke.\n");
  EXPECT_EQ(logLines(), std::vector<std::string>{"2011/03/13 07:06:40 : Something broke."});
  EXPECT_EQ(received(), std::vector<std::string>{std::string("<43>Something broke.\0", 21)});
}

TEST_F(OutputTest, ErrorReportWithoutProgramLogOnlyPrints) {
  // The folder does not exist, so the log cannot be written. The report then stays off the network
  // too, although the socket is open.
  agent::OutputChannel noLog(settings, clock, console, dir.file("no-such-folder/QX-sysmsg.log"));
  ASSERT_EQ(noLog.openSocket(), 0);
  noLog.errorReport("lost");
  EXPECT_EQ(console.text(), "ERROR: lost\n");
  EXPECT_TRUE(received().empty());
}

TEST_F(OutputTest, BeforeTheSocketNothingLeaves) {
  // Errors of the first configuration read come before the socket exists.
  channel.errorReport("early");
  EXPECT_EQ(console.text(), "ERROR: early\n");
  EXPECT_EQ(logLines(), std::vector<std::string>{"2011/03/13 07:06:40 : early"});
  open();
  // The early report was not kept for later: opening the socket sends nothing.
  EXPECT_TRUE(received().empty());
}

TEST_F(OutputTest, SocketDestinationIsFixedWhenOpened) {
  open();
  testsupport::UdpReceiver other;
  settings.destinationPort = other.port();
  channel.send("user", "info", "x");
  EXPECT_EQ(received().size(), 1u);
  EXPECT_TRUE(other.drain(100).empty());
}


TEST_F(OutputTest, Rfc5424MessageCarriesTheHeaderFieldsAndNoZeroByte) {
  settings.messageFormat = agent::MessageFormat::Rfc5424;
  settings.messagePrefix = "host1";
  open();
  // The part both messages share: time, host, program name and process id. An event adds its log
  // and number as the message id, "System.7036"; a plain send leaves "-" there. The prefix still
  // stands before the text.
  const std::string header = "2011-03-13T07:06:40+00:00 " + agent::headerField(platform::hostName(), 255) +
                             " QX-sysmsg " + std::to_string(platform::currentProcessId()) + " ";
  channel.sendEvent("user", "info", "System 7036: Service Control Manager: started", "System", 7036);
  channel.send("internal", "info", "startup");
  EXPECT_EQ(received(), (std::vector<std::string>{
                            "<14>1 " + header + "System.7036 - host1 System 7036: Service Control Manager: started",
                            "<46>1 " + header + "- - host1 startup"}));
}

// A loopback receiver of one stream connection that splits what it reads
// into octet-counted frames.
class FrameReceiver {
 public:
  // Port 0 lets the system pick a free port, which is then read back for the sender's settings.
  FrameReceiver() : listener_(platform::tcpListen(0x7f000001, 0, 4)) { port_ = platform::localPort(listener_); }
  ~FrameReceiver() {
    if (peer_ != platform::kInvalidSocket) platform::closeSocket(peer_);
    platform::closeSocket(listener_);
  }
  std::uint16_t port() const { return port_; }
  // Reads until n frames arrived or nothing came for 5 s.
  std::vector<std::string> frames(std::size_t n) {
    std::vector<platform::Socket> ready;
    if (peer_ == platform::kInvalidSocket) {
      if (platform::waitReadable({listener_}, 5000, &ready) != 1) return frames_;
      platform::Endpoint from;
      peer_ = platform::tcpAccept(listener_, &from);
    }
    // The 5 s limit starts anew with each read. On a timeout or a closed connection the frames so
    // far are returned, so callers must check the count.
    while (frames_.size() < n && platform::waitReadable({peer_}, 5000, &ready) == 1) {
      char buf[4096];
      const int got = platform::tcpReceive(peer_, buf, sizeof buf);
      if (got <= 0) break;
      bytes_.append(buf, static_cast<std::size_t>(got));
      split();
    }
    return frames_;
  }

 private:
  // A read may end in the middle of a frame or hold several, so complete frames are taken off the
  // front and the rest stays in bytes_ for the next read. For "13 <14>host1 abc" the blank is at 2
  // and the length is 13, so 16 bytes must be there.
  void split() {
    for (;;) {
      const std::size_t blank = bytes_.find(' ');
      if (blank == std::string::npos) return;
      const std::size_t length = std::stoul(bytes_.substr(0, blank));
      if (bytes_.size() < blank + 1 + length) return;
      frames_.push_back(bytes_.substr(blank + 1, length));
      bytes_.erase(0, blank + 1 + length);
    }
  }
  platform::Socket listener_;
  platform::Socket peer_ = platform::kInvalidSocket;
  std::uint16_t port_ = 0;
  std::string bytes_;
  std::vector<std::string> frames_;
};

TEST_F(OutputTest, TcpTransportSendsOctetCountedFramesWithoutZeroByteOrDelay) {
  FrameReceiver tcp;
  settings.transport = agent::Transport::Tcp;
  settings.destinationPort = tcp.port();
  settings.messagePrefix = "host1";
  open();
  channel.send("user", "info", "abc");
  channel.send("internal", "error", "second");
  channel.send("user", "info", std::string(3000, 'x'));
  const std::vector<std::string> got = tcp.frames(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "<14>host1 abc");
  EXPECT_EQ(got[1], "<43>host1 second");
  // The system's form keeps its cut.
  EXPECT_EQ(got[2].size(), 1023u);
  // The stream is paced by the receiver: no message delay.
  EXPECT_TRUE(clock.sleeps.empty());
  // The UDP receiver of the fixture gets nothing once the transport is TCP.
  EXPECT_TRUE(received().empty());
}

TEST_F(OutputTest, UnreachableStreamReceiverIsReportedOnceAndMessagesWait) {
  // A bound port that does not listen refuses connections.
  const platform::Socket holder = platform::tcpBindOnly(0x7f000001, 0);
  settings.transport = agent::Transport::Tcp;
  settings.destinationPort = platform::localPort(holder);
  settings.transportQueueSize = 10000;
  open();
  for (int i = 0; i < 5; ++i) channel.send("user", "info", "waiting " + std::to_string(i));
  // The sender thread's first attempt fails at once and is reported.
  std::string log;
  // The sender thread runs in real time, not on the fake clock, so the log is polled for up to
  // 5000 rounds of at least 1 ms.
  for (int i = 0; i < 5000 && log.find("Lost the syslog receiver") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    log = readFile(dir.file("QX-sysmsg.log"));
  }
  // The stream is closed while holder still occupies the port, so no other program can take the
  // port and accept a late attempt.
  channel.closeStream(0);
  platform::closeSocket(holder);
  const std::vector<std::string> lines = logLines();
  // Five messages wait, but the lost receiver is reported once, not once per message.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" : Lost the syslog receiver 127.0.0.1:" + std::to_string(settings.destinationPort) +
                          " (TCP): "),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find(". Messages wait for it in a queue of at most 10000."), std::string::npos) << lines[0];
  EXPECT_EQ(console.text().find("ERROR: Lost the syslog receiver"), 0u) << console.text();
}

}  // namespace
