#include "agent/output/rate_limiter.h"

namespace agent {

int RateLimiter::waitMs(int rate, std::int64_t nowMs) {
  if (rate < 1) rate = 1;
  if (rate > kMessageRateMax) rate = kMessageRateMax;
  if (rate != rate_) {
    const bool first = rate_ == 0;
    rate_ = rate;
    burst_ = rate / 50 > 1 ? rate / 50 : 1;
    refillPerMs_ = static_cast<std::int64_t>(rate) - burst_ + 1;
    capacity_ = static_cast<std::int64_t>(burst_) * kUnit + refillPerMs_ - 1;
    if (first || credit_ > capacity_) credit_ = capacity_;
    if (first) lastMs_ = nowMs;
  }
  refill(nowMs);
  if (credit_ >= kUnit) return 0;
  // Rounded up: waking a millisecond early would only mean another wait.
  return static_cast<int>((kUnit - credit_ + refillPerMs_ - 1) / refillPerMs_);
}

void RateLimiter::refill(std::int64_t nowMs) {
  if (nowMs <= lastMs_) return;
  const std::int64_t elapsed = nowMs - lastMs_;
  lastMs_ = nowMs;
  // A long idle time fills the bucket; the comparison keeps the product
  // from overflowing.
  if (elapsed >= (capacity_ - credit_) / refillPerMs_ + 1) {
    credit_ = capacity_;
  } else {
    credit_ += elapsed * refillPerMs_;
  }
}

}  // namespace agent
