// vm-udp-receiver: a small syslog receiver for operators and demos. It
// listens for UDP datagrams and prints each one's priority (with its
// facility and severity names) and text, one line per datagram.
//
//   vm-udp-receiver [-a ADDRESS] [-p PORT] [-n COUNT] [-t SECONDS]
//
// ADDRESS defaults to 127.0.0.1 and PORT to 0 (any free port). The first
// line printed is "listening on ADDRESS:PORT". The receiver ends after COUNT
// datagrams or after SECONDS without one (both 0 = never).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/names.h"
#include "platform/net.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: vm-udp-receiver [-a ADDRESS] [-p PORT] [-n COUNT] [-t SECONDS]\n");
  return 2;
}

// "<P>rest": the priority and the text after it; false when the datagram
// does not begin with a priority.
bool splitPriority(const std::string& datagram, int* priority, std::string* text) {
  if (datagram.size() < 3 || datagram[0] != '<') return false;
  std::string::size_type close = datagram.find('>');
  if (close == std::string::npos || close == 1 || close > 4) return false;
  int p = 0;
  for (std::string::size_type i = 1; i < close; ++i) {
    if (datagram[i] < '0' || datagram[i] > '9') return false;
    p = p * 10 + (datagram[i] - '0');
  }
  *priority = p;
  *text = datagram.substr(close + 1);
  return true;
}

// Control bytes are shown as \xNN so that one datagram stays one line; the
// terminating zero byte is shown as nothing.
std::string printable(std::string text) {
  if (!text.empty() && text.back() == '\0') text.pop_back();
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string address = "127.0.0.1";
  long port = 0;
  long count = 0;
  long seconds = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    const char* v = argv[++i];
    if (a == "-a") {
      address = v;
    } else if (a == "-p") {
      port = std::strtol(v, nullptr, 10);
    } else if (a == "-n") {
      count = std::strtol(v, nullptr, 10);
    } else if (a == "-t") {
      seconds = std::strtol(v, nullptr, 10);
    } else {
      return usage();
    }
  }
  if (port < 0 || port > 65535 || count < 0 || seconds < 0) return usage();

  platform::netStartup();
  std::uint32_t host = 0;
  if (!platform::inetAddr(address, &host)) {
    std::fprintf(stderr, "vm-udp-receiver: not an IPv4 address: %s\n", address.c_str());
    return 1;
  }
  platform::Socket s = platform::udpBind(host, static_cast<std::uint16_t>(port));
  if (s == platform::kInvalidSocket) {
    std::fprintf(stderr, "vm-udp-receiver: cannot bind %s:%ld (error %d)\n", address.c_str(), port,
                 platform::lastNetError());
    return 1;
  }
  std::printf("listening on %s:%u\n", address.c_str(), platform::localPort(s));
  std::fflush(stdout);

  std::vector<char> buffer(65536);
  long received = 0;
  while (count == 0 || received < count) {
    std::vector<platform::Socket> ready;
    int n = platform::waitReadable({s}, seconds > 0 ? static_cast<int>(seconds * 1000) : -1, &ready);
    if (n == 0) break;  // quiet for SECONDS
    if (n < 0) {
      std::fprintf(stderr, "vm-udp-receiver: wait failed (error %d)\n", platform::lastNetError());
      break;
    }
    platform::Endpoint from;
    int len = platform::udpReceive(s, buffer.data(), buffer.size(), &from);
    if (len < 0) continue;
    ++received;
    std::string datagram(buffer.data(), static_cast<std::size_t>(len));
    int priority = 0;
    std::string text;
    if (splitPriority(datagram, &priority, &text)) {
      std::string facility = common::facilityName(priority / 8);
      std::string severity = common::severityName(priority % 8);
      std::printf("<%d> %s.%s: %s\n", priority, facility.empty() ? "?" : facility.c_str(), severity.c_str(),
                  printable(text).c_str());
    } else {
      std::printf("(no priority) %s\n", printable(datagram).c_str());
    }
    std::fflush(stdout);
  }
  platform::closeSocket(s);
  return 0;
}
