// QX-tsend: the tunnel sender service.
#include <string>
#include <vector>

#include "platform/program.h"
#include "tsend/tunnel_sender.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // msgpost, beside the program (the program directory is the current one).
  tsend::TunnelSender sender(args, platform::programInCurrentDirectory("msgpost"));
  return sender.run();
}
