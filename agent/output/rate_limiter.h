// The message rate limiter that takes the place of the per-message delay
// when the agent is given a MessageRate: at most N datagrams go out in any
// 1000 consecutive milliseconds, in bursts of about N/50 (20 ms worth of
// sending), and the sender waits only as long as the next datagram needs.
//
// It is a token bucket counted in thousandths of a datagram, refilled every
// millisecond. A bucket of C units refilled by R units a millisecond lets
// at most (C + 999 R) / 1000 datagrams through in any 1000 consecutive
// milliseconds. With a burst of B datagrams, R = N - B + 1 and
// C = 1000 B + R - 1 that is exactly N, and the bucket is large enough that
// a sender that waits as told never loses the fraction it has saved.
#pragma once

#include <cstdint>

namespace agent {

constexpr int kMessageRateMax = 100000;

class RateLimiter {
 public:
  // Milliseconds the caller must wait before the next datagram may go at
  // `rate` datagrams a second (1 to 100000); 0: it may go now. nowMs is the
  // clock's monotonic time. The first call starts with a full bucket; a
  // changed rate keeps what is saved, up to the new bucket's size.
  int waitMs(int rate, std::int64_t nowMs);
  // Counts one datagram sent; only after waitMs returned 0.
  void take() { credit_ -= kUnit; }

  int rate() const { return rate_; }
  int burst() const { return burst_; }

 private:
  static constexpr std::int64_t kUnit = 1000;  // one datagram

  void refill(std::int64_t nowMs);

  int rate_ = 0;
  int burst_ = 0;
  std::int64_t refillPerMs_ = 0;  // units a millisecond: the sustained rate
  std::int64_t capacity_ = 0;     // units
  std::int64_t credit_ = 0;       // units
  std::int64_t lastMs_ = 0;
};

}  // namespace agent
