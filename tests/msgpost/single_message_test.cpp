#include "msgpost/single_message.h"

#include <gtest/gtest.h>

#include "common/scramble.h"
#include "msgpost_fakes.h"
#include "test_support.h"

namespace {

using testsupport::RecordingConsole;
using msgposttest::FakeTransport;

const platform::Endpoint kTo{0x0a000005, 514};

class SingleMessageTest : public ::testing::Test {
 protected:
  int send(const std::string& message, int priority, bool scramble) {
    return msgpost::sendSingleMessage(message, priority, scramble, kTo, transport, clock, console);
  }
  FakeTransport transport;
  testsupport::FakeClock clock;
  RecordingConsole console;
};

TEST_F(SingleMessageTest, SendsPriorityTextAndZeroByteThenExitsOne) {
  EXPECT_EQ(send("disk full", 15, false), 1);
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0], std::string("<15>disk full\0", 14));
  EXPECT_EQ(transport.destinations[0].address, kTo.address);
  EXPECT_EQ(transport.destinations[0].port, kTo.port);
  EXPECT_TRUE(transport.closed);
  EXPECT_EQ(console.text(), "");
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(SingleMessageTest, FailedOrShortSendReportsTheCountInHexAndIsNotRetried) {
  const struct {
    int result;
    const char* text;
  } cases[] = {
      {-1, "ERROR: Cannot send message. Status: ffffffff\n"},
      {10, "ERROR: Cannot send message. Status: a\n"},
      {0, "ERROR: Cannot send message. Status: 0\n"},
  };
  for (const auto& c : cases) {
    FakeTransport t;
    RecordingConsole out;
    t.script = {c.result};
    EXPECT_EQ(msgpost::sendSingleMessage("disk full", 15, false, kTo, t, clock, out), 1);
    EXPECT_EQ(t.attempts.size(), 1u);
    EXPECT_EQ(out.text(), c.text);
  }
}

TEST_F(SingleMessageTest, ScrambledFormCarriesTheWholeLineAndEveryByte) {
  // Zero bytes are common in the scrambled form (the mask leaves key values
  // below 64, as '<' and the digits are); a long text makes sure some occur.
  std::string message(600, ' ');
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(' ' + i % 64);
  for (int ms = 0; ms < 3; ++ms) {
    FakeTransport t;
    clock.advanceMs(1);
    EXPECT_EQ(msgpost::sendSingleMessage(message, 15, true, kTo, t, clock, console), 1);
    ASSERT_EQ(t.sent.size(), 1u);
    const std::string& d = t.sent[0];
    ASSERT_EQ(d.size(), 4 + message.size() + msgpost::kScrambleOverhead + 1);
    EXPECT_EQ(d.compare(0, 7, "data://"), 0);
    EXPECT_EQ(d.back(), '\0');
    EXPECT_EQ(common::descrambleText(d.substr(0, d.size() - 1)), "<15>" + message);
  }
}

TEST_F(SingleMessageTest, MessageBeyondTheBuffersIsRefusedNotCut) {
  const struct {
    int priority;
    bool scramble;
    std::size_t fits;
  } cases[] = {
      {15, false, 2000 - 1 - 4},
      {207, false, 2000 - 1 - 5},
      {0, false, 2000 - 1 - 3},
      {15, true, 2000 - 1 - 19 - 4},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(msgpost::maxMessageLength(c.priority, c.scramble), c.fits);
    FakeTransport ok;
    RecordingConsole okOut;
    msgpost::sendSingleMessage(std::string(c.fits, 'm'), c.priority, c.scramble, kTo, ok, clock, okOut);
    ASSERT_EQ(ok.sent.size(), 1u);
    EXPECT_LE(ok.sent[0].size(), msgpost::kMessageBufferSize);
    EXPECT_EQ(okOut.text(), "");

    FakeTransport over;
    RecordingConsole overOut;
    EXPECT_EQ(msgpost::sendSingleMessage(std::string(c.fits + 1, 'm'), c.priority, c.scramble, kTo, over, clock,
                                         overOut),
              1);
    EXPECT_TRUE(over.attempts.empty());
    EXPECT_TRUE(over.closed);
    EXPECT_EQ(overOut.text(), "ERROR: Message too long (" + std::to_string(c.fits + 1) + " characters, at most " +
                                std::to_string(c.fits) + ").\n");
  }
}

}  // namespace
