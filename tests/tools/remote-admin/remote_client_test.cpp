#include "remote_client.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/net.h"
#include "test_support.h"

namespace {

using remoteclient::Result;
using remoteclient::Target;

Result outcome(bool ok, bool portClosed) {
  Result r;
  r.ok = ok;
  r.portClosed = portClosed;
  return r;
}

TEST(RemoteClientRetries, RefusedOrResetIsTriedAgainForTheRetryTime) {
  const Result good = outcome(true, false), closedPort = outcome(false, true), refusal = outcome(false, false);
  const struct {
    const char* what;
    int retryMs;
    std::vector<Result> outcomes;  // the last one repeats
    std::size_t attempts;
    bool ok;
  } cases[] = {
      {"first try works", 3000, {good}, 1, true},
      {"port opens at the third try", 3000, {closedPort, closedPort, good}, 3, true},
      {"port stays closed", 1000, {closedPort}, 6, false},  // at 0, 200, ... 1000 ms
      {"no retry time", 0, {closedPort}, 1, false},
      {"the agent refused the request", 3000, {refusal}, 1, false},
      {"refusal after a reset", 3000, {closedPort, refusal}, 2, false},
  };
  for (const auto& c : cases) {
    testsupport::FakeClock clock;
    Target target;
    target.retryRefusedMs = c.retryMs;
    target.clock = &clock;
    std::size_t attempts = 0;
    Result r = remoteclient::withRetries(target, [&] {
      const Result& next = c.outcomes[std::min(attempts, c.outcomes.size() - 1)];
      ++attempts;
      return next;
    });
    EXPECT_EQ(attempts, c.attempts) << c.what;
    EXPECT_EQ(r.ok, c.ok) << c.what;
    for (int ms : clock.sleeps) EXPECT_EQ(ms, 200) << c.what;
  }
}

// A connection still queued when the listener closes is reset: the client
// tells that from an agent that closes after refusing the request. Wine
// reports such a queued connection as closed in order, so there only the
// refusal is checked.
TEST(RemoteClientRetries, AResetBeforeAnyReplyMeansThePortClosed) {
  platform::netStartup();
#ifdef _WIN32
  const bool accepts[] = {true};
#else
  const bool accepts[] = {false, true};
#endif
  for (bool accept : accepts) {
    platform::Socket listener = platform::tcpListen(0x7f000001, 0, 4);
    ASSERT_NE(listener, platform::kInvalidSocket);
    Target target;
    target.host = "127.0.0.1";
    target.port = platform::localPort(listener);
    target.timeoutMs = 10000;
    target.retryRefusedMs = 0;
    Result result;
    std::thread client([&] { result = remoteclient::getConfiguration(target, {"get ", "key", false, false}); });
    std::vector<platform::Socket> ready;
    ASSERT_EQ(platform::waitReadable({listener}, 10000, &ready), 1);
    if (accept) {
      // The agent's refusal: the request line is read, then the connection closed.
      platform::Socket s = platform::tcpAccept(listener, nullptr);
      char line[16];
      platform::tcpReceive(s, line, sizeof line);
      platform::closeSocket(s);
    }
    platform::closeSocket(listener);
    client.join();
    EXPECT_FALSE(result.ok) << accept;
    EXPECT_EQ(result.portClosed, !accept) << result.error;
  }
}

}  // namespace
