// The message rate limiter under a simulated clock: the most it lets
// through in any second, what it sustains, its bursts, and idle gaps.
#include "agent/output/rate_limiter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The most send times (sorted) that fall into any 1000 consecutive
// milliseconds.
std::size_t mostInAnySecond(const std::vector<std::int64_t>& times) {
  std::size_t most = 0;
  std::size_t first = 0;
  for (std::size_t last = 0; last < times.size(); ++last) {
    while (times[last] - times[first] >= 1000) ++first;
    if (last - first + 1 > most) most = last - first + 1;
  }
  return most;
}

std::size_t mostInOneMillisecond(const std::vector<std::int64_t>& times) {
  std::size_t most = 0;
  std::size_t run = 0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    run = (i > 0 && times[i] == times[i - 1]) ? run + 1 : 1;
    if (run > most) most = run;
  }
  return most;
}

// A sender that sends whenever the limiter lets it, waiting as long as it
// is told, until `durationMs` of simulated time have passed. With `gaps`,
// it also goes idle now and then for up to two seconds.
std::vector<std::int64_t> run(int rate, std::int64_t durationMs, bool gaps) {
  agent::RateLimiter limiter;
  std::mt19937 random(rate);
  std::vector<std::int64_t> times;
  std::int64_t now = 5000;
  const std::int64_t end = now + durationMs;
  while (now < end) {
    int wait = limiter.waitMs(rate, now);
    if (wait > 0) {
      EXPECT_LE(wait, 1000) << rate;
      now += wait;
      continue;
    }
    limiter.take();
    times.push_back(now);
    if (gaps && random() % 97 == 0) now += random() % 2000;
  }
  return times;
}

// What may leave in one millisecond: about 21 ms worth of sending.
std::size_t mostInABurst(int rate) { return static_cast<std::size_t>(rate / 50 + rate / 1000 + 1); }

const int kRates[] = {1, 2, 7, 49, 50, 51, 99, 100, 101, 999, 1000, 1001, 12345, 50000, 99999, 100000};

TEST(RateLimiter, NeverMoreThanTheRateInAnySecondAndCloseToItWhenBusy) {
  for (int rate : kRates) {
    const std::int64_t durationMs = 4000;
    std::vector<std::int64_t> times = run(rate, durationMs, false);
    EXPECT_LE(mostInAnySecond(times), static_cast<std::size_t>(rate)) << rate;
    // A sender that always has something to send gets at least 97% of
    // the rate.
    EXPECT_GE(times.size() * 100, static_cast<std::size_t>(rate) * 4 * 97) << rate;
    EXPECT_LE(mostInOneMillisecond(times), mostInABurst(rate)) << rate;
  }
}

TEST(RateLimiter, IdleGapsRefillOnlyOneBurst) {
  for (int rate : kRates) {
    std::vector<std::int64_t> times = run(rate, 6000, true);
    EXPECT_LE(mostInAnySecond(times), static_cast<std::size_t>(rate)) << rate;
    EXPECT_LE(mostInOneMillisecond(times), mostInABurst(rate)) << rate;
  }
}

TEST(RateLimiter, AChangedRateTakesEffectAtTheNextDatagram) {
  agent::RateLimiter limiter;
  std::int64_t now = 0;
  // A full burst at 5000 a second is about 20 ms worth.
  int sent = 0;
  while (limiter.waitMs(5000, now) == 0) {
    limiter.take();
    ++sent;
  }
  EXPECT_GE(sent, 100);
  EXPECT_LE(sent, 106);
  EXPECT_EQ(limiter.waitMs(5000, now), 1);
  // At one a second, what was saved at the old rate still counts; after the
  // next datagram a whole second must pass.
  const int wait = limiter.waitMs(1, now);
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, 1000);
  now += wait;
  ASSERT_EQ(limiter.waitMs(1, now), 0);
  limiter.take();
  EXPECT_EQ(limiter.waitMs(1, now), 1000);
  EXPECT_EQ(limiter.waitMs(1, now + 999), 1);
  EXPECT_EQ(limiter.waitMs(1, now + 1000), 0);
}

}  // namespace
