// Keeping up with a busy log: 100,000 records written into one host event
// log as fast as the store takes them, while the event log monitor follows
// the log and sends every record through the real send operation to a
// loopback receiver with a large socket buffer.
//
// Three runs, one after the other in the same process:
//   rate    MessageRate 50000 (change it with VM_BENCH_RATE), until every
//           record has arrived or nothing more comes;
//   paced   the default pacing (10 ms after every datagram, 99 records a
//           pass, a 1 s pause between passes), for VM_BENCH_PACED_SECONDS
//           (default 8): what it forwards in that time and how far behind
//           it is at the end;
//   sendto  a bare sendto loop of 100,000 datagrams of the same size to the
//           same receiver.
// For each: records a second received, loss (records written but never
// received; for the paced run those still unread when it stops), and for the
// monitor's thread its CPU per record. The render cost of one record (the
// same work as the event log benchmark's BM_RenderAndSelect) is measured in
// the same run. The last line is the ratio of the rate run's records a
// second to the sendto loop's.
//
// The real clock is used, with one exception: its local time stays in one
// hour, so the hourly reset (which passes over unread records by design)
// does not fall into a run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "agent/eventlog/event_log_monitor.h"
#include "agent/eventlog/event_render.h"
#include "agent/eventlog/selection.h"
#include "agent/output/output_channel.h"
#include "bench/support/fresh_folder.h"
#include "bench/support/quiet_fakes.h"
#include "bench/support/sample_record.h"
#include "common/console.h"
#include "platform/env.h"
#include "platform/event_record.h"
#include "platform/eventlog.h"
#include "platform/hostroot.h"
#include "platform/net.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr int kRecords = 100000;
const std::string kLogKey = "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\";

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

double seconds(Steady::duration d) { return std::chrono::duration<double>(d).count(); }

double threadCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class OneHourClock : public platform::SystemClock {
 public:
  std::tm localTime(std::int64_t t) override {
    std::tm tm = platform::SystemClock::localTime(t);
    tm.tm_hour = 12;
    return tm;
  }
};

// The host world of a run, with the message module of source Svc in System.
struct World : bench::HostWorld {
  World() {
    platform::setLocalMachineString(kLogKey + "System\\Svc", "EventMessageFile",
                                    std::string(VM_SOURCE_DIR) + "/tests/support/test_messages.mc");
  }
};

// A loopback receiver on its own thread that counts datagrams and records
// when the last one came.
class Receiver {
 public:
  Receiver() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    int size = 64 << 20;  // the kernel caps it at net.core.rmem_max
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    socklen_t len = sizeof size;
    ::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, &len);
    bufferBytes = size;
    timeval tv{0, 100000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~Receiver() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  // Counts only datagrams whose text holds `marker` (the records; not the
  // agent's own notices).
  void expect(const std::string& marker) {
    marker_ = marker;
    count = 0;
  }
  std::atomic<int> count{0};
  std::atomic<std::int64_t> lastNs{0};
  std::uint16_t port = 0;
  int bufferBytes = 0;

 private:
  void run() {
    std::vector<char> buf(2048);
    while (!stop_) {
      ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n <= 0) continue;
      if (std::string(buf.data(), static_cast<std::size_t>(n)).find(marker_) == std::string::npos) continue;
      ++count;
      lastNs = Steady::now().time_since_epoch().count();
    }
  }
  int fd_ = -1;
  std::string marker_ = "\x01";
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct RunResult {
  double perSecond = 0;
  int received = 0;
  int lost = 0;
  double cpuPerRecordUs = 0;
  double seconds = 0;
};

// Writes kRecords records into `log` as fast as the store takes them.
std::thread writer(const std::string& log, const std::string& marker, std::atomic<bool>* done) {
  return std::thread([log, marker, done] {
    platform::EventToWrite e;
    e.logName = log;
    e.sourceName = "Svc";
    e.eventId = 1000;
    e.eventType = 4;
    for (int i = 0; i < kRecords; ++i) {
      e.strings = {marker + std::to_string(i), "running"};
      if (platform::writeEvent(e) != 0) {
        std::fprintf(stderr, "write %d failed\n", i);
        break;
      }
    }
    *done = true;
  });
}

// One run of the monitor over a fresh log, with the main loop's rule for
// the pause: none while a log is behind at a message rate, otherwise 1 s.
RunResult follow(Receiver& receiver, const std::string& log, int rate, double maxSeconds) {
  platform::createLocalMachineKey(kLogKey + log);
  platform::createEventLog(log);
  agent::AgentConfig config;
  config.settings.destinationAddress = "127.0.0.1";
  config.settings.destinationPort = receiver.port;
  config.settings.messageRate = rate;
  config.directives = {{"EventLog", log}, {"DefaultFacility", "local1"}, {"DefaultSeverity", "auto"}};
  OneHourClock clock;
  bench::SilentConsole console;
  agent::OutputChannel output(config.settings, clock, console, "/dev/null");
  output.openSocket();
  agent::EventRenderer renderer(config, "/dev/null");
  agent::EventLogMonitor monitor(config, output, renderer, clock);
  monitor.open();

  const std::string marker = log + "-r";
  receiver.expect(marker);
  std::atomic<bool> written{false};
  const Steady::time_point start = Steady::now();
  std::thread w = writer(log, marker, &written);
  const double cpuStart = threadCpuSeconds();
  int idlePasses = 0;
  for (;;) {
    const int before = receiver.count;
    monitor.pass();
    if (seconds(Steady::now() - start) >= maxSeconds) break;
    if (receiver.count >= kRecords) break;
    if (written && !monitor.backlog() && receiver.count == before && ++idlePasses >= 3) break;
    if (!(rate > 0 && monitor.backlog())) clock.sleepMs(1000);
  }
  const double cpu = threadCpuSeconds() - cpuStart;
  const Steady::time_point stopped = Steady::now();
  w.join();
  // Let the receiver take what is still on its way.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  RunResult r;
  r.received = receiver.count;
  r.lost = kRecords - r.received;
  const std::int64_t lastNs = receiver.lastNs;
  const double span = lastNs > 0 ? seconds(Steady::duration(lastNs) - start.time_since_epoch()) : 0;
  r.seconds = maxSeconds < 1e9 ? seconds(stopped - start) : span;
  r.perSecond = r.seconds > 0 ? r.received / r.seconds : 0;
  r.cpuPerRecordUs = r.received > 0 ? cpu * 1e6 / r.received : 0;
  return r;
}

RunResult bareSendto(Receiver& receiver, std::size_t size) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(receiver.port);
  receiver.expect("bare-r");
  std::string d = "<141>bare-r";
  d.resize(size, 'x');
  const Steady::time_point start = Steady::now();
  const double cpuStart = threadCpuSeconds();
  for (int i = 0; i < kRecords; ++i) {
    ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  const double cpu = threadCpuSeconds() - cpuStart;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::close(fd);
  RunResult r;
  r.received = receiver.count;
  r.lost = kRecords - r.received;
  r.seconds = seconds(Steady::duration(receiver.lastNs.load()) - start.time_since_epoch());
  r.perSecond = r.seconds > 0 ? r.received / r.seconds : 0;
  r.cpuPerRecordUs = cpu * 1e6 / kRecords;
  return r;
}

// The per-record rendering and selection, as the event log benchmark
// measures it, in microseconds.
double renderCostUs(const World& world) {
  agent::AgentConfig config;
  config.directives = {{"EventLog", "System"}, {"DefaultFacility", "local1"}, {"DefaultSeverity", "auto"}};
  agent::EventRenderer renderer(config, (world.root / "QX-sysmsg.dat").string());
  std::vector<unsigned char> record = bench::serviceRecord(u"System-r12345", u"running");
  const int n = 20000;
  const double cpuStart = threadCpuSeconds();
  std::size_t total = 0;
  for (int i = 0; i < n; ++i) {
    std::string text = renderer.render("System", record.data(), record.size());
    std::string facility, severity;
    agent::selectForEventRecord(config, "System", 4, "local1", "auto", text, &facility, &severity);
    total += text.size();
  }
  if (total == 0) std::printf("nothing rendered\n");
  return (threadCpuSeconds() - cpuStart) * 1e6 / n;
}

void print(const char* name, const RunResult& r) {
  std::printf("%-7s %8.0f records/s  received %6d  lost %6d  %7.2f us CPU/record  %6.2f s\n", name, r.perSecond,
              r.received, r.lost, r.cpuPerRecordUs, r.seconds);
}

}  // namespace

int main() {
  platform::netStartup();
  World world;
  Receiver receiver;
  const int rate = envInt("VM_BENCH_RATE", 50000);
  const int pacedSeconds = envInt("VM_BENCH_PACED_SECONDS", 8);
  std::printf("receiver buffer %d bytes; %d records a run\n", receiver.bufferBytes, kRecords);

  const double render = renderCostUs(world);
  std::printf("render   %7.2f us CPU/record (render and select)\n", render);

  // Each run follows a log of its own that the registry names, so the
  // message module of source Svc renders every record.
  platform::setLocalMachineString(kLogKey + "Busy\\Svc", "EventMessageFile",
                                  std::string(VM_SOURCE_DIR) + "/tests/support/test_messages.mc");
  platform::setLocalMachineString(kLogKey + "Paced\\Svc", "EventMessageFile",
                                  std::string(VM_SOURCE_DIR) + "/tests/support/test_messages.mc");
  RunResult fast = follow(receiver, "Busy", rate, 1e12);
  std::printf("rate    MessageRate %d\n", rate);
  print("rate", fast);
  RunResult paced = follow(receiver, "Paced", 0, pacedSeconds);
  print("paced", paced);
  std::printf("paced   still unread after %d s: %d (the hourly reset passes over what is unread)\n", pacedSeconds,
              paced.lost);
  RunResult bare = bareSendto(receiver, 60);
  print("sendto", bare);
  std::printf("rate run CPU per record over render cost: %.2f (goal at most 3)\n",
              render > 0 ? fast.cpuPerRecordUs / render : 0);
  std::printf("rate run loss: %d (goal 0); records/s %.0f (goal at least 10000)\n", fast.lost, fast.perSecond);
  std::printf("ratio forwarded records/s to bare sendto records/s: %.4f\n",
              bare.perSecond > 0 ? fast.perSecond / bare.perSecond : 0);
  return fast.lost == 0 ? 0 : 1;
}
