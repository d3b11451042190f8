// QX-tsend: the tunnel sender service.
#include <string>
#include <vector>

#include "tsend/tunnel_sender.h"

namespace {

// msgpost, beside the program (the program directory is the current one).
#ifdef _WIN32
constexpr char kExitNoticeSender[] = ".\\msgpost.exe";
#else
constexpr char kExitNoticeSender[] = "./msgpost";
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  tsend::TunnelSender sender(args, kExitNoticeSender);
  return sender.run();
}
