// What every fuzz target shares: a working folder of its own (the current
// directory, with the host stand-ins' root inside it), a resolver that
// answers from a table so no name query leaves the process, a fake clock,
// the tests' recording sink and console, a reader that takes an input apart, and the property
// check that aborts so the fuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "agent/output/message_sink.h"
#include "agent/remote/remote_protocol.h"
#include "common/console.h"
#include "platform/clock.h"
#include "tests/support/recording_console.h"
#include "tests/support/recording_sink.h"

namespace fuzzsupport {

// Once per process: makes a fresh folder under the temporary folder, makes
// it the current directory, points VM_HOST_ROOT at its "host" sub-folder
// and puts the table resolver in place. The folder is removed at exit.
// Every target calls it first in every run (it is cheap after the first).
void setUp();

// Removes everything in the working folder (between runs, so one input's
// files cannot change the next input's outcome).
void clearWorkFolder();
const std::string& workFolder();
// workFolder() + "/host", the host root.
std::string hostRoot();

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void makeFolders(const std::string& path);

// Prints what was violated, with the texts involved, and aborts.
[[noreturn]] void propertyViolated(const char* what, const std::string& detail);

// Aborts with the condition's text when it does not hold.
#define FUZZ_PROPERTY(cond, detail)                                     \
  do {                                                                  \
    if (!(cond)) ::fuzzsupport::propertyViolated(#cond, (detail));      \
  } while (0)

// The escaped form of a text for the reports above.
std::string printable(const std::string& text);

// Takes an input apart from its front: single bytes and numbers for the
// choices, line-feed-ended pieces for texts, the rest as one text. Reading
// past the end gives zeros and empty texts.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte();
  std::uint16_t u16();
  std::uint32_t u32();
  bool flag() { return (byte() & 1) != 0; }
  // The bytes up to the next line feed (not included) or the end.
  std::string line();
  // The bytes up to the next occurrence of separator (not included).
  std::string upTo(char separator);
  std::string rest();

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A clock that moves only when told to; sleeps advance it at once.
// Local time is UTC, so every run reads times the same way.
class FakeClock : public platform::Clock {
 public:
  explicit FakeClock(std::int64_t start = 1300000000) : nowMs_(start * 1000) {}
  std::int64_t now() override { return nowMs_ / 1000; }
  std::int64_t monotonicMs() override { return nowMs_; }
  std::tm localTime(std::int64_t t) override;
  void sleepMs(int ms) override {
    if (ms > 0) nowMs_ += ms;
  }
  void advance(std::int64_t seconds) { nowMs_ += seconds * 1000; }
  void set(std::int64_t seconds) { nowMs_ = seconds * 1000; }

 private:
  std::int64_t nowMs_;
};

// The tests' recording sink and console.
using testsupport::RecordingConsole;
using testsupport::RecordingSink;
using testsupport::SentMessage;

// A client connection that plays a script: receive hands out the script's
// bytes in pieces of the sizes given (cycled; 0 stands for 1), then reports
// the end; sends are kept, and from sendFailsAt on every send fails.
class ScriptedClient : public agent::ClientConnection {
 public:
  ScriptedClient(std::string script, std::vector<std::size_t> pieces, std::size_t sendFailsAt = SIZE_MAX)
      : script_(std::move(script)), pieces_(std::move(pieces)), sendFailsAt_(sendFailsAt) {}
  int receive(char* buffer, std::size_t n) override;
  int send(const char* data, std::size_t n) override;
  void close() override { closed = true; }

  std::string sent;
  std::size_t sendCalls = 0;
  bool closed = false;

 private:
  std::string script_;
  std::vector<std::size_t> pieces_;
  std::size_t sendFailsAt_;
  std::size_t pos_ = 0;
  std::size_t piece_ = 0;
};

// The names the table resolver knows (everything else fails, as an
// unknown name would): the host's own name and two more.
constexpr const char* kOwnHostName = "fuzz-host";
constexpr std::uint32_t kOwnHostAddress = 0xC0000201;  // 192.0.2.1
constexpr const char* kKnownHostName = "receiver.example";
constexpr std::uint32_t kKnownHostAddress = 0xC6336407;  // 198.51.100.7

}  // namespace fuzzsupport
