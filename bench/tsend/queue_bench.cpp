// The memory of a full relay queue: the engine with BufferData on and a
// destination that refuses every connection is sent datagrams until its
// queue holds 10000 records and ten more have replaced the oldest. Each
// record size is measured in a process of its own (a fork), so that memory
// freed by one measurement is not reused by the next; the figure is the
// growth of the resident memory over the filling, against the bytes the
// queued records hold.
//
// The last line printed is the case of short records (the benchmarks'
// ordinary syslog line of about a hundred bytes) against its goal: at most
// twice the bytes queued plus 1 MB.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/net.h"
#include "tsend/relay_engine.h"
#include "tsend/relay_io.h"
#include "tsend/tunnel_record.h"

namespace {

// The real network, with the quiet wait turned into a poll.
class PollingIo : public tsend::SystemRelayIo {
 public:
  int waitReadable(const std::vector<platform::Socket>& sockets, int, std::vector<platform::Socket>* ready) override {
    return tsend::SystemRelayIo::waitReadable(sockets, 0, ready);
  }
};

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
  }
  return 0;
}

struct Figures {
  long queued = 0;       // records in the queue at the end
  long queuedBytes = 0;  // the bytes those records hold
  long growthKb = 0;
};

// Fills a queue with records of `payload` and measures; in the calling process.
bool measure(const std::string& payload, Figures* figures) {
  platform::netStartup();
  // A loopback port nothing listens on: every connection is refused.
  platform::Socket closed = platform::tcpListen(0x7f000001, 0, 1);
  const std::uint16_t refusing = platform::localPort(closed);
  platform::closeSocket(closed);

  const long before = residentKb();
  PollingIo io;
  tsend::TsendSettings settings;
  settings.destinationAddress = "127.0.0.1";
  settings.destinationPort = refusing;
  settings.encryptKey = "bench key";
  settings.bufferData = true;
  for (int* port : {&settings.syslogListenPort, &settings.trapListenPort}) {
    platform::Socket s = platform::udpBind(0, 0);
    *port = platform::localPort(s);
    platform::closeSocket(s);
  }
  tsend::RelayEngine engine(settings, io, platform::systemClock(), [](const std::string&) {},
                            [](const std::string& t) { std::fprintf(stderr, "fatal: %s\n", t.c_str()); },
                            [](const std::string& t) { return t; });
  if (!engine.buildKeyStream() || !engine.openListeners()) return false;
  platform::Socket sender = platform::udpOpen();
  const platform::Endpoint to{0x7f000001, static_cast<std::uint16_t>(settings.syslogListenPort)};
  // Batches small enough for the socket buffer; a datagram the kernel
  // drops all the same is made up by the next batch. Bounded.
  const int batch = 20;
  long sent = 0;
  for (int round = 0; round < 5000 && (engine.queue().count() < tsend::kQueueSlots || sent < 10010); ++round) {
    for (int i = 0; i < batch; ++i) platform::udpSendTo(sender, to, payload.data(), payload.size());
    sent += batch;
    engine.step();
  }
  platform::closeSocket(sender);
  figures->growthKb = residentKb() - before;
  figures->queued = static_cast<long>(engine.queue().count());
  figures->queuedBytes = figures->queued * static_cast<long>(tsend::kRecordHeaderSize + payload.size());
  return figures->queued == static_cast<long>(tsend::kQueueSlots);
}

// measure() in a child process; false when it fails.
bool measureApart(const std::string& payload, Figures* figures) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::close(fds[0]);
    Figures f;
    const bool ok = measure(payload, &f);
    const ssize_t n = ok ? ::write(fds[1], &f, sizeof f) : 0;
    ::_exit(n == static_cast<ssize_t>(sizeof f) ? 0 : 1);
  }
  ::close(fds[1]);
  const ssize_t n = ::read(fds[0], figures, sizeof *figures);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return n == static_cast<ssize_t>(sizeof *figures) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double mb(long kb) { return static_cast<double>(kb) / 1024.0; }

}  // namespace

int main() {
  const std::string shortLine = "<13>Dec 20 10:00:00 host app[123]: an ordinary syslog line of about a hundred bytes, ok";
  const struct {
    const char* name;
    std::string payload;
  } cases[] = {
      {"largest records", std::string(tsend::kDatagramMax, 'q')},
      {"short records", shortLine},
  };
  bool allMeasured = true;
  std::string last;
  for (const auto& c : cases) {
    Figures f;
    if (!measureApart(c.payload, &f)) {
      std::printf("%s: not measured (the queue did not fill)\n", c.name);
      allMeasured = false;
      last = std::string("full queue of ") + c.name + ": not measured";
      continue;
    }
    const double queuedMb = static_cast<double>(f.queuedBytes) / (1024.0 * 1024.0);
    const double goalMb = 2 * queuedMb + 1;
    char line[256];
    std::snprintf(line, sizeof line,
                  "full queue of %ld %s (%zu bytes each): %.1f MB resident for %.2f MB queued, %.0f bytes a record "
                  "(goal <= %.1f MB)",
                  f.queued, c.name, tsend::kRecordHeaderSize + c.payload.size(), mb(f.growthKb), queuedMb,
                  static_cast<double>(f.growthKb) * 1024.0 / static_cast<double>(f.queued), goalMb);
    last = line;
    std::printf("%s\n", line);
  }
  std::fflush(stdout);
  return allMeasured ? 0 : 1;
}
