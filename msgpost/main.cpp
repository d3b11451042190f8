// msgpost: sends one syslog message, or every line of standard input, to a
// syslog receiver over UDP.
#include <cstdio>
#include <string>
#include <vector>

#include "common/console.h"
#include "msgpost/msgpost.h"
#include "msgpost/settings.h"
#include "msgpost/transport.h"
#include "platform/clock.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  // Lines are split on line feeds and every carriage return is dropped by
  // msgpost itself; text mode would also end the input at a Ctrl+Z byte.
  platform::setStandardInputBinary();
  std::vector<std::string> args(argv + 1, argv + argc);
  msgpost::UdpTransport transport;
  return msgpost::runMsgpost(args, msgpost::readEnvironment(), stdin, transport, platform::systemClock(),
                             common::standardOutput());
}
