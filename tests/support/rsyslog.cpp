/*
 * Runs rsyslogd as a child process and reads back what it wrote. start() finds the daemon and its
 * module, picks a port, writes a configuration and sends probes until one shows up in the ready
 * file; from then on the messages file can be polled. Results come back through files, so each
 * wait rereads them. The steps share error_, which holds the latest reason for a failure.
 */
#include "rsyslog.h"

#include <cstdlib>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/net.h"
#include "test_support.h"

namespace testsupport {

namespace {

// A probe carries this word; the configuration sends it to its own file so
// that the messages file holds only what the test sent.
const char kProbeWord[] = "vm-rsyslog-ready";

#ifdef _WIN32
constexpr bool kHostBuild = false;
#else
constexpr bool kHostBuild = true;
#endif

const char* const kDaemonPaths[] = {"/usr/sbin/rsyslogd", "/sbin/rsyslogd", "/usr/local/sbin/rsyslogd"};

// The folder holding imudp.so: Debian keeps it in the multiarch folder,
// other systems in /usr/lib/rsyslog or /usr/lib64/rsyslog.
std::string findModuleDir() {
  std::vector<std::string> candidates = {"/usr/lib/rsyslog", "/usr/lib64/rsyslog", "/usr/local/lib/rsyslog"};
  std::vector<platform::DirectoryEntry> entries;
  // If the listing fails, the fixed folders above are still tried.
  if (platform::listMatching("/usr/lib/*", &entries)) {
    for (const platform::DirectoryEntry& e : entries) {
      if (e.status.isDirectory) candidates.push_back("/usr/lib/" + e.name + "/rsyslog");
    }
  }
  for (const std::string& dir : candidates) {
    // Tests for the module file, because the folder alone does not show that imudp is installed.
    if (platform::fileExists(dir + "/imudp.so")) return dir;
  }
  return std::string();
}

// A port that was free a moment ago on 127.0.0.1.
std::uint16_t freeUdpPort() {
  // Port 0 lets the system choose. The socket is closed again before returning, since rsyslogd has
  // to bind the same port itself.
  platform::Socket s = platform::udpBind(0x7f000001, 0);
  if (s == platform::kInvalidSocket) return 0;
  std::uint16_t port = platform::localPort(s);
  platform::closeSocket(s);
  return port;
}

bool parseNumber(const std::string& text, int* value) {
  if (text == "invld") {
    *value = -1;
    return true;
  }
  // Three digits at most keep v at 999 or below, so the sum cannot overflow.
  if (text.empty() || text.size() > 3) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

}  // namespace

// Only the first two spaces divide the line: "1 6 hello world" gives facility 1, severity 6 and
// the text "hello world". The result is built in a local, so *message is untouched on failure.
bool parseReceivedLine(const std::string& line, ReceivedMessage* message) {
  std::string::size_type first = line.find(' ');
  if (first == std::string::npos) return false;
  std::string::size_type second = line.find(' ', first + 1);
  if (second == std::string::npos) return false;
  ReceivedMessage m;
  if (!parseNumber(line.substr(0, first), &m.facility)) return false;
  if (!parseNumber(line.substr(first + 1, second - first - 1), &m.severity)) return false;
  m.text = line.substr(second + 1);
  m.line = line;
  *message = m;
  return true;
}

RsyslogReceiver::RsyslogReceiver(const std::string& folder)
    : folder_(folder), messagesPath_(folder + "/rsyslog-messages.log"), readyPath_(folder + "/rsyslog-ready.log") {}

RsyslogReceiver::~RsyslogReceiver() { stop(); }

bool RsyslogReceiver::available() {
  if (!kHostBuild) {
    error_ = "rsyslog runs on the host build only";
    return false;
  }
  // A path once found is kept for later calls, while a miss is searched for again next time.
  if (rsyslogd_.empty()) {
    for (const char* p : kDaemonPaths) {
      if (platform::fileExists(p)) {
        rsyslogd_ = p;
        break;
      }
    }
  }
  if (rsyslogd_.empty()) {
    error_ = "rsyslogd is not installed";
    return false;
  }
  if (moduleDir_.empty()) moduleDir_ = findModuleDir();
  if (moduleDir_.empty()) {
    error_ = "rsyslog's imudp module is not installed";
    return false;
  }
  return true;
}

bool RsyslogReceiver::start(int timeoutMs) {
  if (!available()) return false;
  // Ends the daemon of an earlier start() before its files in the same folder are replaced.
  stop();
  // Three tries, each with its share of the time: a chosen port can be
  // taken by someone else before rsyslogd binds it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::uint16_t port = freeUdpPort();
    if (port == 0) {
      error_ = "no free loopback UDP port";
      continue;
    }
    // The default of 15000 ms gives each try 5000 ms.
    if (startOnPort(port, timeoutMs / 3)) return true;
    // A try that timed out can leave a live daemon behind, which must go before the next one uses
    // the same files.
    stop();
  }
  return false;
}

bool RsyslogReceiver::startOnPort(std::uint16_t port, int timeoutMs) {
  // Must be empty here, as the check after the probe loop takes any text in it as the reason
  // already found.
  error_.clear();
  const std::string config = folder_ + "/rsyslog.conf";
  const std::string work = folder_ + "/rsyslog-work";
  platform::makeDirectory(work);
  platform::removeFile(messagesPath_);
  // A leftover ready file would pass for an answer to the first probe, and old messages would
  // count towards waitForLines().
  platform::removeFile(readyPath_);
  // Only datagrams of the imudp input reach the files: rsyslogd's own
  // notices go to the default rule set, which has no action.
  writeFile(config,
            "global(workDirectory=\"" + work + "\")\n"
            "module(load=\"imudp\")\n"
            "template(name=\"vmLine\" type=\"string\"\n"
            "         string=\"%syslogfacility% %syslogseverity% %rawmsg-after-pri%\\n\")\n"
            "ruleset(name=\"vmIn\") {\n"
            "  if $rawmsg contains \"" + std::string(kProbeWord) + "\" then {\n"
            "    action(type=\"omfile\" file=\"" + readyPath_ + "\" template=\"vmLine\")\n"
            "    stop\n"
            "  }\n"
            "  action(type=\"omfile\" file=\"" + messagesPath_ + "\" template=\"vmLine\")\n"
            "}\n"
            "input(type=\"imudp\" address=\"127.0.0.1\" port=\"" + std::to_string(port) + "\" ruleset=\"vmIn\")\n");

  platform::ProcessOptions options;
  options.stdoutPath = folder_ + "/rsyslogd.out";
  process_ = std::make_unique<platform::ChildProcess>();
  // With -n rsyslogd stays in the foreground, so the child process is the daemon itself and can be
  // watched and killed. The pid file is put in the test folder because the usual place needs root.
  if (!process_->start({rsyslogd_, "-n", "-f", config, "-i", folder_ + "/rsyslogd.pid", "-M", moduleDir_},
                       options)) {
    error_ = "cannot start " + rsyslogd_;
    return false;
  }
  port_ = port;

  platform::netStartup();
  platform::Socket probe = platform::udpOpen();
  // Priority 14 is facility 1 and severity 6 (1 * 8 + 6). The configuration picks probes out by
  // the word, not by the priority.
  const std::string text = std::string("<14>") + kProbeWord;
  platform::Clock& clock = platform::systemClock();
  const std::int64_t deadline = clock.monotonicMs() + timeoutMs;
  bool ready = false;
  // A datagram sent before rsyslogd has bound its port is lost, so the probe is repeated about
  // every 50 ms. Several may arrive; the stop in the rule set keeps late ones out of the messages
  // file too.
  while (!ready && clock.monotonicMs() < deadline) {
    // A daemon that has already ended, for instance over a bad configuration, stops the wait at
    // once instead of using up the time.
    if (!process_->running() || process_->poll()) {
      error_ = "rsyslogd ended at start-up: " + readFile(options.stdoutPath);
      break;
    }
    platform::udpSendTo(probe, platform::Endpoint{0x7f000001, port}, text.data(), text.size());
    clock.sleepMs(50);
    ready = !readFile(readyPath_).empty();
  }
  platform::closeSocket(probe);
  // Keeps the more exact reason when the loop has already set one.
  if (!ready && error_.empty()) {
    error_ = "rsyslogd did not answer on port " + std::to_string(port) + ": " + readFile(options.stdoutPath);
  }
  if (ready) error_.clear();
  return ready;
}

// Does nothing when no process is held, so start() can call it first and the destructor can call
// it again.
void RsyslogReceiver::stop() {
  if (process_ && process_->running()) process_->kill();
  process_.reset();
}

bool RsyslogReceiver::running() { return process_ && process_->running() && !process_->poll(); }

// Takes the file as it stands, without the cut to whole lines that waitForLines() makes.
std::vector<std::string> RsyslogReceiver::lines() const { return splitLines(readFile(messagesPath_)); }

bool RsyslogReceiver::waitForLines(std::size_t count, std::vector<std::string>* lines, int timeoutMs) {
  platform::Clock& clock = platform::systemClock();
  const std::int64_t deadline = clock.monotonicMs() + timeoutMs;
  for (;;) {
    // Only whole lines count: omfile may be caught in the middle of one.
    std::string content = readFile(messagesPath_);
    // For "a\nb" the last line feed is at 1, so only "a\n" is split and b waits for a later round.
    // Without a line feed there are no lines yet.
    std::string::size_type end = content.rfind('\n');
    *lines = splitLines(end == std::string::npos ? std::string() : content.substr(0, end + 1));
    // Comes before the deadline check, so the file is read at least once even with a timeout of 0.
    // More than count lines may be returned.
    if (lines->size() >= count) return true;
    if (clock.monotonicMs() >= deadline) break;
    clock.sleepMs(20);
  }
  error_ = "rsyslog wrote " + std::to_string(lines->size()) + " of " + std::to_string(count) + " lines";
  return false;
}

bool RsyslogReceiver::waitForMessages(std::size_t count, std::vector<ReceivedMessage>* messages, int timeoutMs) {
  std::vector<std::string> raw;
  bool reached = waitForLines(count, &raw, timeoutMs);
  messages->clear();
  for (const std::string& line : raw) {
    ReceivedMessage m;
    // A line of another shape is kept whole as text, with facility and severity left at -1, so
    // there is one message for each line.
    if (!parseReceivedLine(line, &m)) m.line = m.text = line;
    messages->push_back(m);
  }
  return reached;
}

}  // namespace testsupport
