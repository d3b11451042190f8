#include "agent/output/stream_sender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// What the fake receiver has been given, over all its connections.
struct Wire {
  std::vector<std::string> frames;
  int connections = 0;
  // The next connection closes (seen by peerClosed) after this many frames;
  // < 0: never.
  int closeAfter = -1;
  // sendAll of the next connection fails after this many frames; < 0: never.
  int failAfter = -1;
  // The live connection is closed by the peer.
  bool dropNow = false;
};

class FakeConnection : public platform::StreamConnection {
 public:
  FakeConnection(Wire& wire, int closeAfter, int failAfter)
      : wire_(wire), closeAfter_(closeAfter), failAfter_(failAfter) {}
  bool sendAll(const void* data, std::size_t length, int, std::string* error) override {
    if (failAfter_ == 0) {
      *error = "send timed out";
      return false;
    }
    if (failAfter_ > 0) --failAfter_;
    if (closeAfter_ > 0) --closeAfter_;
    wire_.frames.emplace_back(static_cast<const char*>(data), length);
    return true;
  }
  bool peerClosed() override { return closeAfter_ == 0 || wire_.dropNow; }

 private:
  Wire& wire_;
  int closeAfter_;
  int failAfter_;
};

class FakeConnector : public agent::StreamConnector {
 public:
  explicit FakeConnector(Wire& wire) : wire_(wire) {}
  std::unique_ptr<platform::StreamConnection> connect(std::string* error) override {
    attempts.push_back(nowMs ? *nowMs : 0);
    if (refuse) {
      *error = reason;
      return nullptr;
    }
    ++wire_.connections;
    wire_.dropNow = false;
    auto c = std::make_unique<FakeConnection>(wire_, wire_.closeAfter, wire_.failAfter);
    wire_.closeAfter = -1;
    wire_.failAfter = -1;
    return c;
  }
  bool refuse = false;
  std::string reason = "connection refused";
  const std::int64_t* nowMs = nullptr;
  std::vector<std::int64_t> attempts;

 private:
  Wire& wire_;
};

class RecordingEvents : public agent::StreamLinkEvents {
 public:
  void receiverLost(const std::string& reason) override {
    lost.push_back(reason);
    anyLost = true;
  }
  void receiverBack(std::size_t waited, std::uint64_t dropped) override { back.push_back({waited, dropped}); }
  std::vector<std::string> lost;
  std::vector<std::pair<std::size_t, std::uint64_t>> back;
  std::atomic<bool> anyLost{false};
};

class StreamLinkTest : public ::testing::Test {
 protected:
  explicit StreamLinkTest(std::size_t capacity = 100)
      : queue(capacity), connector(wire), link(queue, connector, events) {
    connector.nowMs = &nowMs;
  }
  // Steps the link until it waits; returns what the last step returned.
  int run() {
    for (int i = 0; i < 100000; ++i) {
      const int r = link.step(nowMs);
      if (r != 0) return r;
    }
    ADD_FAILURE() << "the link never waited";
    return 0;
  }
  void push(int from, int to) {
    for (int i = from; i <= to; ++i) queue.push("m" + std::to_string(i));
  }
  static std::vector<std::string> names(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back("m" + std::to_string(i));
    return v;
  }

  std::int64_t nowMs = 5000;
  Wire wire;
  agent::StreamQueue queue;
  FakeConnector connector;
  RecordingEvents events;
  agent::StreamLink link;
};

TEST(ReconnectPause, DoublesFromOneSecondToAMinute) {
  agent::ReconnectPause pause;
  std::vector<int> got;
  for (int i = 0; i < 9; ++i) got.push_back(pause.next());
  EXPECT_EQ(got, (std::vector<int>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
  pause.reset();
  EXPECT_EQ(pause.next(), 1000);
}

TEST(StreamQueue, FullQueueDropsTheOldestAndCountsIt) {
  agent::StreamQueue q(3);
  for (const char* f : {"a", "b", "c", "d", "e"}) q.push(f);
  EXPECT_EQ(q.size(), 3u);
  EXPECT_EQ(q.takeDropped(), 2u);
  EXPECT_EQ(q.takeDropped(), 0u);
  std::string f;
  std::vector<std::string> got;
  while (q.take(&f)) got.push_back(f);
  EXPECT_EQ(got, (std::vector<std::string>{"c", "d", "e"}));
}

TEST(StreamQueue, AFramePutBackGoesFirstOrIsDroppedWhenThereIsNoRoom) {
  agent::StreamQueue q(2);
  q.push("a");
  q.push("b");
  std::string f;
  ASSERT_TRUE(q.take(&f));
  q.putBack(f);
  ASSERT_TRUE(q.take(&f));
  EXPECT_EQ(f, "a");
  q.push("c");  // full again while "a" was out
  q.putBack("a");
  EXPECT_EQ(q.takeDropped(), 1u);
  ASSERT_TRUE(q.take(&f));
  EXPECT_EQ(f, "b");
}

TEST_F(StreamLinkTest, SendsWhatWaitsInOrderOverOneConnection) {
  push(1, 50);
  EXPECT_EQ(run(), agent::StreamLink::kIdle);
  push(51, 60);
  EXPECT_EQ(run(), agent::StreamLink::kIdle);
  EXPECT_EQ(wire.frames, names(1, 60));
  EXPECT_EQ(wire.connections, 1);
  EXPECT_TRUE(events.lost.empty());
  EXPECT_TRUE(events.back.empty());
}

TEST_F(StreamLinkTest, UnreachableReceiverIsTriedAgainAfterGrowingPausesAndReportedOnce) {
  connector.refuse = true;
  connector.reason = "certificate has expired";
  push(1, 5);
  // Each attempt fails; the link asks to be woken when the pause is over,
  // and an early step makes no attempt.
  std::vector<int> pauses;
  for (int i = 0; i < 8; ++i) {
    const int wait = link.step(nowMs);
    pauses.push_back(wait);
    EXPECT_EQ(link.step(nowMs + wait - 1), 1);
    nowMs += wait;
  }
  EXPECT_EQ(pauses, (std::vector<int>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}));
  EXPECT_EQ(connector.attempts.size(), 8u);
  EXPECT_EQ(events.lost, std::vector<std::string>{"certificate has expired"});
  EXPECT_TRUE(wire.frames.empty());

  connector.refuse = false;
  push(6, 7);
  EXPECT_EQ(run(), agent::StreamLink::kIdle);
  EXPECT_EQ(wire.frames, names(1, 7));
  ASSERT_EQ(events.back.size(), 1u);
  EXPECT_EQ(events.back[0], (std::pair<std::size_t, std::uint64_t>{7u, 0u}));
  EXPECT_EQ(events.lost.size(), 1u);
}

TEST_F(StreamLinkTest, ClosedReceiverLosesNothingAndIsTriedAgainAtOnce) {
  wire.closeAfter = 3;
  push(1, 10);
  // The fourth frame finds the peer gone: it stays, the receiver is lost,
  // and the next step tries again without a pause.
  connector.refuse = false;
  EXPECT_EQ(run(), agent::StreamLink::kIdle);
  EXPECT_EQ(wire.frames, names(1, 10));
  EXPECT_EQ(wire.connections, 2);
  EXPECT_EQ(events.lost, std::vector<std::string>{"the receiver closed the connection"});
  ASSERT_EQ(events.back.size(), 1u);
  EXPECT_EQ(events.back[0].first, 7u);
  EXPECT_EQ(connector.attempts, (std::vector<std::int64_t>{5000, 5000}));
}

TEST_F(StreamLinkTest, FailedSendKeepsTheFrameForTheNextConnection) {
  wire.failAfter = 2;
  push(1, 4);
  EXPECT_EQ(run(), agent::StreamLink::kIdle);
  EXPECT_EQ(wire.frames, names(1, 4));
  EXPECT_EQ(events.lost, std::vector<std::string>{"send timed out"});
}

TEST_F(StreamLinkTest, OutageLongerThanTheQueueDropsTheOldestAndTellsHowMany) {
  agent::StreamQueue small(5);
  agent::StreamLink limited(small, connector, events);
  connector.refuse = true;
  for (int i = 1; i <= 12; ++i) small.push("m" + std::to_string(i));
  nowMs += limited.step(nowMs);
  connector.refuse = false;
  while (limited.step(nowMs) == 0) {
  }
  EXPECT_EQ(wire.frames, names(8, 12));
  ASSERT_EQ(events.back.size(), 1u);
  EXPECT_EQ(events.back[0], (std::pair<std::size_t, std::uint64_t>{5u, 7u}));
}

TEST_F(StreamLinkTest, EveryOutageHasOneLostAndOneBackReport) {
  for (int outage = 0; outage < 3; ++outage) {
    push(outage * 10 + 1, outage * 10 + 3);
    // The second frame finds the receiver closed; it is away for two attempts.
    ASSERT_EQ(link.step(nowMs), 0);
    wire.dropNow = true;
    connector.refuse = true;
    ASSERT_EQ(link.step(nowMs), 0);
    nowMs += link.step(nowMs);
    nowMs += link.step(nowMs);
    connector.refuse = false;
    EXPECT_EQ(run(), agent::StreamLink::kIdle);
  }
  EXPECT_EQ(events.lost.size(), 3u);
  EXPECT_EQ(events.back.size(), 3u);
  EXPECT_EQ(wire.frames.size(), 9u);
}

// The sender thread with a receiver that takes everything: what was pushed
// arrives in order, and a stop gives it the time to send what waits.
TEST(StreamSender, ThreadDeliversEverythingBeforeItStops) {
  Wire wire;
  FakeConnector connector(wire);
  RecordingEvents events;
  agent::StreamSender sender(20000, connector, events, platform::systemClock());
  sender.start();
  for (int i = 1; i <= 10000; ++i) sender.push("m" + std::to_string(i));
  sender.stop(60000);
  ASSERT_EQ(wire.frames.size(), 10000u);
  EXPECT_EQ(wire.frames.front(), "m1");
  EXPECT_EQ(wire.frames.back(), "m10000");
  EXPECT_TRUE(events.lost.empty());
}

// A receiver that cannot be reached does not hold a stop: the thread ends
// without waiting for its next attempt.
TEST(StreamSender, StopWhileTheReceiverIsAwayEndsAtOnce) {
  Wire wire;
  FakeConnector connector(wire);
  connector.refuse = true;
  RecordingEvents events;
  agent::StreamSender sender(10, connector, events, platform::systemClock());
  sender.start();
  sender.push("m1");
  for (long i = 0; i < 100000000L && !events.anyLost; ++i) std::this_thread::yield();
  ASSERT_TRUE(events.anyLost);
  sender.stop(60000);
  EXPECT_EQ(connector.attempts.size(), 1u);
  EXPECT_EQ(sender.queue().size(), 1u);
}

}  // namespace
