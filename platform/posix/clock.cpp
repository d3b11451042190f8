// POSIX clock behind platform/clock.h.
#include "platform/clock.h"

#include <time.h>

namespace platform {

std::int64_t SystemClock::now() { return static_cast<std::int64_t>(::time(nullptr)); }

std::int64_t SystemClock::monotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Widened to 64 bits before the multiplication; 2 s and 345678901 ns give 2345.
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::tm SystemClock::localTime(std::int64_t t) {
  time_t tt = static_cast<time_t>(t);
  std::tm out{};
  ::localtime_r(&tt, &out);
  return out;
}

void SystemClock::sleepMs(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // When a signal interrupts the sleep, nanosleep stores the time left in ts, so the loop sleeps
  // only the remainder and not the whole time again.
  while (::nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace platform
