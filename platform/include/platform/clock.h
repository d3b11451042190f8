// Time: wall clock, local time, monotonic milliseconds and sleeps.
//
// Core code receives a Clock& so that tests can run duplicate windows,
// markers, delays and resets with a fake clock instead of waiting.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1970.
  virtual std::int64_t now() = 0;
  // Milliseconds from an arbitrary start, never going back.
  virtual std::int64_t monotonicMs() = 0;
  // Local time of a wall-clock instant.
  virtual std::tm localTime(std::int64_t t) = 0;
  virtual void sleepMs(int ms) = 0;
};

// The real clock.
class SystemClock : public Clock {
 public:
  std::int64_t now() override;
  std::int64_t monotonicMs() override;
  std::tm localTime(std::int64_t t) override;
  void sleepMs(int ms) override;
};

// The process's real clock, for programs that do not need another.
Clock& systemClock();

// strftime() into a string; the result is cut to maxLength characters
// (an over-long result is cut, never left undefined as strftime leaves it).
std::string formatTime(const std::string& format, const std::tm& tm, std::size_t maxLength = 1000);

}  // namespace platform
