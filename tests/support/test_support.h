// Helpers shared by the test programs: a temporary folder per test, a fake
// clock, file helpers, paths of the built programs and a loopback UDP
// receiver.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/net.h"

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + separator + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// A fixture that gives every test its own TempDir.
class TempDirTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// A clock that moves only when told to. sleepMs() advances it and records
// the sleeps, so code that paces itself runs at once in tests.
class FakeClock : public platform::Clock {
 public:
  explicit FakeClock(std::int64_t start = 1300000000) : nowMs_(start * 1000) {}
  std::int64_t now() override { return nowMs_ / 1000; }
  std::int64_t monotonicMs() override { return nowMs_; }
  std::tm localTime(std::int64_t t) override;  // UTC, so tests do not depend on the zone
  void sleepMs(int ms) override {
    sleeps.push_back(ms);
    if (ms > 0) nowMs_ += ms;
  }
  void advance(std::int64_t seconds) { nowMs_ += seconds * 1000; }
  void advanceMs(std::int64_t ms) { nowMs_ += ms; }
  void set(std::int64_t seconds) { nowMs_ = seconds * 1000; }
  std::vector<int> sleeps;

 private:
  std::int64_t nowMs_;
};

// UTC seconds of a calendar date and time.
std::int64_t utcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
void appendFile(const std::string& path, const std::string& content);
std::vector<std::string> splitLines(const std::string& text);

// The source tree, and the folder of the built programs (the test
// programs sit beside them).
std::string sourceDir();
std::string binDir();
// A built program by name ("QX-sysmsg" -> .../bin/QX-sysmsg[.exe]).
std::string programFile(const std::string& name);
// Copies a built program into a folder (made if missing), under another
// name when "as" is given (the extension stays), and returns the copy's
// path. The programs find their configuration and write their logs beside
// their own file, so a copy in the test's folder keeps each test apart.
std::string copyProgram(const std::string& name, const std::string& folder, const std::string& as = std::string());

// While it lives, the writes behind platform::writeToFile succeed for the
// first `allowedBytes` bytes in all and then fail midway, as on a disk that
// fills up: a call that crosses the limit writes only its part below it.
class FailingWrites {
 public:
  explicit FailingWrites(std::size_t allowedBytes);
  ~FailingWrites();
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;
};

// Host names that must fail to resolve and that the resolver refuses
// itself, before it sends any query (on both targets): a label longer than
// 63 characters, and, where a name must be short (msgpost takes at most 19
// characters), an empty label.
constexpr const char kUnresolvableHost[] =
    "no-such-host-with-a-label-longer-than-sixty-three-characters-refused-locally.test";
constexpr const char kShortUnresolvableHost[] = "a..b";

// The texts of datagrams: each without the zero byte that ends the agent's.
std::vector<std::string> datagramTexts(std::vector<std::string> datagrams);

// A UDP socket bound to 127.0.0.1 on a free port that collects datagrams.
class UdpReceiver {
 public:
  UdpReceiver();
  ~UdpReceiver();
  std::uint16_t port() const { return port_; }
  // Waits up to timeoutMs for one datagram; false on time-out.
  bool receive(std::string* datagram, int timeoutMs = 5000);
  // Everything that arrives until nothing more comes for quietMs.
  std::vector<std::string> drain(int quietMs = 300);

 private:
  platform::Socket socket_;
  std::uint16_t port_ = 0;
};

}  // namespace testsupport
