// What the benchmarks put in place of the clock and the console: a clock
// that never waits and always says the same time, and a console that
// prints nothing, so a run measures the send path and not the stand-ins.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "common/console.h"
#include "platform/clock.h"

namespace bench {

class InstantClock : public platform::Clock {
 public:
  std::int64_t now() override { return 1300000000; }
  std::int64_t monotonicMs() override { return 0; }
  std::tm localTime(std::int64_t) override { return std::tm{}; }
  void sleepMs(int) override {}
};

class SilentConsole : public common::Console {
 public:
  void print(const std::string&) override {}
};

}  // namespace bench
