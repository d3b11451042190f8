// The message dump over large sources: 1,000,000 records in one host event
// log and a log file of 1,000,000 time-stamped lines, collected into one
// dump. Reports the wall time of each collection and the peak resident
// memory during it (Linux: the high-water mark is reset before the
// collection through /proc/self/clear_refs). The sources are built once,
// outside the timed part, in a host world under the system's temporary
// folder. Also times a 100 MB upload body through the protocol.
//
//   dump_bench [records] [lines]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "agent/eventlog/event_log_monitor.h"
#include "agent/eventlog/event_render.h"
#include "agent/logfile/logfile_monitor.h"
#include "agent/remote/message_dump.h"
#include "agent/remote/monitor_event_logs.h"
#include "agent/remote/remote_protocol.h"
#include "bench/support/quiet_fakes.h"
#include "platform/env.h"
#include "platform/eventlog.h"
#include "platform/files.h"
#include "platform/hostroot.h"
#include "platform/registry.h"

namespace {

using bench::NoSleepClock;
using bench::NullSink;

namespace fs = std::filesystem;

// A client that sends a request line, a length field and `size` bytes of
// configuration-like text, made as it is read.
class GeneratedClient : public agent::ClientConnection {
 public:
  GeneratedClient(std::string head, std::int64_t size) : head_(std::move(head)), left_(size) {}
  // Hands out the head first and then the body, never both in one call, so a caller must be ready
  // for fewer bytes than it asked for.
  int receive(char* buffer, std::size_t n) override {
    if (pos_ < head_.size()) {
      std::size_t take = std::min(n, head_.size() - pos_);
      std::memcpy(buffer, head_.data() + pos_, take);
      pos_ += take;
      return static_cast<int>(take);
    }
    // Zero tells the reader that the connection has ended; it comes once all the body bytes have
    // been handed out.
    if (left_ <= 0) return 0;
    std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), left_));
    // The line pattern starts anew in each call. Reads of a multiple of 64 bytes give lines of 63
    // "x"; after a read of 100 bytes, the 36 left over join the next call's 63 into a line of 99.
    for (std::size_t i = 0; i < take; ++i) buffer[i] = (i % 64 == 63) ? '\n' : 'x';
    left_ -= static_cast<std::int64_t>(take);
    return static_cast<int>(take);
  }
  // Claims that the whole reply was sent and drops it, so the server never waits on its client.
  int send(const char*, std::size_t n) override { return static_cast<int>(n); }
  void close() override {}

 private:
  std::string head_;
  std::size_t pos_ = 0;
  std::int64_t left_;
};

// Gives the high-water mark of resident memory in kB, or -1 where the status file or its VmHWM
// line is absent.
long peakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Writing 5 sets the high-water mark back to the present resident size, so a peak read straight
// afterwards is the starting level. The text reaches the kernel when the stream is destroyed on
// return.
void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void report(const char* what, double wall, long before, long peak, std::uintmax_t dumpBytes) {
  std::printf("%-34s wall %7.2f s   peak RSS %7ld kB (%+ld kB over the start)   dump %ju bytes\n", what, wall, peak,
              peak - before, dumpBytes);
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number becomes 0 here, which leaves that source empty.
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const long lines = argc > 2 ? std::atol(argv[2]) : 1000000;
  const std::string recordsLabel = "event log, " + std::to_string(records) + " records:";
  const std::string linesLabel = "log file, " + std::to_string(lines) + " lines:";
  // A folder made fresh for this run, shared with no other run.
  std::string made = (fs::temp_directory_path() / "vm-dump-bench.XXXXXX").string();
  // mkdtemp writes the final name over the X characters in place, so it needs the string's own
  // writable buffer.
  if (::mkdtemp(&made[0]) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  fs::path root = made;
  // Set ahead of the registry and event log calls below, so that the sources are made under this
  // folder.
  platform::setEnv(platform::kHostRootVariable, root.string());
  // The dump and the uploaded file are given by relative names, while the sizes are read through
  // root; both reach the same files only while this is the current directory.
  platform::setCurrentDirectory(root.string());
  NullSink sink;
  NoSleepClock clock;

  // Sources.
  auto start = std::chrono::steady_clock::now();
  platform::createLocalMachineKey("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\Bench");
  platform::createEventLog("Application");
  platform::EventToWrite e;
  e.logName = "Application";
  e.sourceName = "Bench";
  e.eventId = 1000;
  // Only the strings change from record to record; log, source and event id stay as set above.
  for (long n = 0; n < records; ++n) {
    e.strings = {"record " + std::to_string(n), "of the dump benchmark"};
    platform::writeEvent(e);
  }
  std::printf("wrote %ld records in %.1f s\n", records, seconds(start));
  {
    std::ofstream log(root / "app.log");
    for (long n = 0; n < lines; ++n) {
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "2011-01-%02ld %02ld:%02ld:%02ld", 1 + n / 86400 % 28, n / 3600 % 24,
                    n / 60 % 60, n % 60);
      log << stamp << " line " << n << " of the log file benchmark\n";
    }
  }

  agent::AgentConfig config;
  // DefaultFacility and DefaultSeverity occur twice, after EventLog and again after LogFile, so
  // keep the entries in this order.
  config.directives = {{"EventLog", "Application"}, {"DefaultFacility", "user"}, {"DefaultSeverity", "info"},
                       {"LogFile", (root / "app.log").string()}, {"LogName", "App"},
                       {"DefaultFacility", "local1"}, {"DefaultSeverity", "info"}};
  const std::string agentTime = "2099/01/01 00:00:00";
  agent::EventRenderer renderer(config, (root / "QX-sysmsg.dat").string());

  {
    agent::EventLogMonitor monitor(config, sink, renderer, clock);
    monitor.open();
    agent::MonitorEventLogs eventLogs(monitor, config);
    // A null pointer leaves a source out: here the log file table, in the next block the event
    // logs. Each block destroys its objects before the next one starts.
    agent::MessageDump dump(config, sink, clock, &eventLogs, nullptr);
    long before = peakKilobytes();
    // The reset comes after the monitor is opened, so memory used for writing the sources and
    // opening does not count towards the collection's peak.
    resetPeak();
    before = peakKilobytes();
    start = std::chrono::steady_clock::now();
    dump.collect(120, agentTime, "dump.tmp", "10.0.0.1");
    report(recordsLabel.c_str(), seconds(start), before, peakKilobytes(), fs::file_size(root / "dump.tmp"));
  }
  {
    agent::LogFileMonitorTable table(config, sink, clock);
    // The table is built before the clock starts, so the time covers the collection alone.
    table.build();
    agent::MessageDump dump(config, sink, clock, nullptr, &table);
    resetPeak();
    long before = peakKilobytes();
    start = std::chrono::steady_clock::now();
    dump.collect(120, agentTime, "dump.tmp", "10.0.0.1");
    report(linesLabel.c_str(), seconds(start), before, peakKilobytes(), fs::file_size(root / "dump.tmp"));
  }
  {
    agent::EventLogMonitor monitor(config, sink, renderer, clock);
    monitor.open();
    agent::MonitorEventLogs eventLogs(monitor, config);
    agent::LogFileMonitorTable table(config, sink, clock);
    table.build();
    // With both sources given, this run can be set against the two single ones above; its monitor
    // and table are made afresh.
    agent::MessageDump dump(config, sink, clock, &eventLogs, &table);
    resetPeak();
    long before = peakKilobytes();
    start = std::chrono::steady_clock::now();
    dump.collect(120, agentTime, "dump.tmp", "10.0.0.1");
    report("both, merged:", seconds(start), before, peakKilobytes(), fs::file_size(root / "dump.tmp"));
  }
  {
    // A 100 MB upload without destination lines: read, filtered, stored,
    // refused by the writer, removed.
    std::ofstream(root / "QX-sysmsg.cnf") << "DestinationAddress 1.2.3.4\nDestinationPort 514\n";
    config.settings.listenAuthMode = 0;
    agent::RemoteAdministration admin(config, sink, clock, agent::RemoteFiles(), agent::RemoteHooks());
    const std::int64_t size = 100 * 1000 * 1000;
    // The length field must state the same size as the client's body. 100,000,000 fits the 32-bit
    // field, whose largest value is 2,147,483,647.
    GeneratedClient client("put \n" + agent::encodeLengthField(static_cast<std::int32_t>(size)), size);
    resetPeak();
    long before = peakKilobytes();
    start = std::chrono::steady_clock::now();
    // The client makes its body in the reader's buffer, so a peak about 100,000 kB over the start
    // would mean that the receiving side held it whole.
    admin.serve(client, "127.0.0.1");
    // No dump is written here, hence the size of 0.
    report("put of a 100 MB body:", seconds(start), before, peakKilobytes(), 0);
    std::printf("after the refused upload, QX-sysmsg.cnf_new %s\n",
                platform::fileExists("QX-sysmsg.cnf_new") ? "is left behind" : "is gone");
  }
  // Leaves the folder before it is removed, so the process does not stay in a directory that is
  // gone.
  platform::setCurrentDirectory(fs::temp_directory_path().string());
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing; the exit status is 0 either way.
  fs::remove_all(root, ec);
  return 0;
}
