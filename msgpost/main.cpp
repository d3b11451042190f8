// msgpost: sends one syslog message, or every line of standard input, to a
// syslog receiver over UDP.
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "msgpost/msgpost.h"
#include "msgpost/settings.h"
#include "msgpost/transport.h"
#include "platform/clock.h"

namespace {

// Standard output, flushed at every text so that a pipe or a console sees
// each report as it happens.
class StdoutConsole : public msgpost::Console {
 public:
  void print(const std::string& text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Lines are split on line feeds and every carriage return is dropped by
  // msgpost itself; text mode would also end the input at a Ctrl+Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  msgpost::UdpTransport transport;
  StdoutConsole console;
  return msgpost::runMsgpost(args, msgpost::readEnvironment(), stdin, transport, platform::systemClock(), console);
}
