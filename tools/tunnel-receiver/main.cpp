// tunnel-receiver: the far end of QX-tsend's tunnel, for operators and
// tests. Accepts tunnel connections, reads each record to the end of its
// connection, unmasks it with the key stream of the same EncryptKey text,
// checks the check sum and prints one line per record:
//
//   type=0 sender=10.0.0.9 check=ok length=21 payload=<13>hello
//
// Payload bytes outside printable ASCII, and the backslash, are written as
// \xHH so that every record stays on one line.
//
//   tunnel-receiver port key [count]
//
// Port 0 picks a free port. The first line is "listening on port N". With
// a count the tool ends after that many records.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/net.h"
#include "tsend/key_stream.h"
#include "tsend/tunnel_record.h"

namespace {

// A record is at most 5000 bytes; anything longer is not a tunnel record,
// so reading stops there rather than growing without bound.
constexpr std::size_t kRecordReadMax = 65536;
// A peer that stops sending without closing is given up on after this.
constexpr int kReadTimeoutMs = 10000;

std::string escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// Reads until the peer closes; false on an error, a time-out or too much data.
bool readRecord(platform::Socket s, std::string* record) {
  char buf[8192];
  for (;;) {
    std::vector<platform::Socket> ready;
    if (platform::waitReadable({s}, kReadTimeoutMs, &ready) <= 0) return false;
    const int n = platform::tcpReceive(s, buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    record->append(buf, static_cast<std::size_t>(n));
    if (record->size() > kRecordReadMax) return false;
  }
}

void printRecord(const tsend::KeyStream& key, std::string record) {
  if (record.size() < tsend::kRecordHeaderSize) {
    std::printf("short record length=%zu\n", record.size());
    return;
  }
  key.mask(&record);
  const bool ok = tsend::recordCheckSum(record) == tsend::storedCheckSum(record);
  std::printf("type=%u sender=%s check=%s length=%zu payload=%s\n", tsend::recordType(record),
              platform::dottedAddress(tsend::recordSender(record)).c_str(), ok ? "ok" : "BAD", record.size(),
              escaped(record.substr(tsend::kRecordHeaderSize)).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::printf("usage: tunnel-receiver port key [count]\n");
    return 2;
  }
  tsend::KeyStream key;
  if (!key.build(argv[2])) {
    std::printf("the key text is empty\n");
    return 2;
  }
  const long count = argc == 4 ? std::atol(argv[3]) : -1;
  platform::netStartup();
  const platform::Socket listener = platform::tcpListen(0, static_cast<std::uint16_t>(std::atoi(argv[1])), 64);
  if (listener == platform::kInvalidSocket) {
    std::printf("cannot listen on port %s (error %d)\n", argv[1], platform::lastNetError());
    return 1;
  }
  std::printf("listening on port %u\n", platform::localPort(listener));
  std::fflush(stdout);
  for (long received = 0; count < 0 || received < count;) {
    const platform::Socket s = platform::tcpAccept(listener, nullptr);
    if (s == platform::kInvalidSocket) continue;
    std::string record;
    const bool whole = readRecord(s, &record);
    platform::closeSocket(s);
    if (!whole) {
      std::printf("incomplete record length=%zu\n", record.size());
    } else {
      printRecord(key, record);
    }
    std::fflush(stdout);
    ++received;
  }
  platform::closeSocket(listener);
  return 0;
}
