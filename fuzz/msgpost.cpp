// msgpost's arguments, environment and standard input through a whole run
// with a recording transport. Properties: every datagram fits its buffer
// (single message: 2000 bytes with its zero byte; a line of standard
// input: 1024), begins with "<" or is a "data://" text, and host names
// resolve only through the table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "msgpost/arguments.h"
#include "msgpost/msgpost.h"
#include "msgpost/settings.h"
#include "msgpost/single_message.h"
#include "msgpost/standard_input.h"
#include "msgpost/transport.h"
#include "platform/stdio_file.h"

using fuzzsupport::printable;

namespace {

class RecordingTransport : public msgpost::Transport {
 public:
  explicit RecordingTransport(std::uint8_t failures) : failures_(failures) {}
  bool open() override { return true; }
  int sendTo(const platform::Endpoint&, const std::string& datagram) override {
    datagrams.push_back(datagram);
    // Some sends fail or come up short, as the bits of the choice say.
    std::uint8_t bit = static_cast<std::uint8_t>(1u << (datagrams.size() % 8));
    if (failures_ & bit) return datagrams.size() % 3 == 0 ? -1 : static_cast<int>(datagram.size() / 2);
    return static_cast<int>(datagram.size());
  }
  int lastError() override { return 10065; }
  void close() override {}
  std::vector<std::string> datagrams;

 private:
  std::uint8_t failures_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  const std::uint8_t choices = input.byte();
  msgpost::Environment env;
  env.encrypt = (choices & 1) != 0;
  env.hasDelay = (choices & 2) != 0;
  env.hasRetries = (choices & 4) != 0;
  env.delay = input.line();
  env.retries = input.line();
  std::vector<std::string> args;
  for (std::uint8_t n = input.byte() % 6; n > 0; --n) args.push_back(input.upTo('\0'));
  const std::uint8_t failures = input.byte();
  const std::string stdinText = input.rest();

  platform::StdioFile in(::fmemopen(const_cast<char*>(stdinText.data()), stdinText.size(), "rb"));
  if (!in) in = platform::StdioFile(std::tmpfile());
  RecordingTransport transport(failures);
  fuzzsupport::FakeClock clock;
  fuzzsupport::RecordingConsole console;
  msgpost::runMsgpost(args, env, in.get(), transport, clock, console);
  in.close();

  const bool stdinMode = args.size() >= 2 && msgpost::selectsStandardInput(args[1]);
  for (const std::string& d : transport.datagrams) {
    FUZZ_PROPERTY(d.size() <= (stdinMode ? msgpost::kMaxLineDatagram : msgpost::kMessageBufferSize),
                  std::to_string(d.size()));
    FUZZ_PROPERTY(d.compare(0, 1, "<") == 0 || d.compare(0, 7, "data://") == 0, printable(d));
  }
  return 0;
}
