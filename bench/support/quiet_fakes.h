// What the benchmarks put in place of the clock, the console and the
// message sink: a clock that never waits and always says the same time, the
// system's clock without its sleeps, a console that prints nothing and a
// sink that keeps nothing, so a run measures the code and not the stand-ins.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "agent/output/message_sink.h"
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

// The system's clock without its sleeps.
class NoSleepClock : public platform::SystemClock {
 public:
  void sleepMs(int) override {}
};

// A message sink that counts what is sent and keeps nothing.
class NullSink : public agent::MessageSink {
 public:
  void send(const std::string&, const std::string&, const std::string&) override { ++sent; }
  void programLog(const std::string&) override {}
  void errorReport(const std::string&) override {}
  int sent = 0;
};

}  // namespace bench
