/*
 * Runs one rsyslogd per receiver object and talks with it through files in a numbered folder: the
 * port it took, its own output and the messages it wrote. start() calls available(), ends an
 * earlier run, launches the receiver as a child process or through a request file, and both ways
 * finish in waitForPort(). The port and the message file outlive stop(), so a restart carries on
 * where the last run ended. Waiting is polling every 20 ms against a monotonic deadline, and a
 * failed step leaves its reason in error_.
 */
#include "rsyslog_stream.h"

#include <cstdlib>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/net.h"
#include "test_support.h"

namespace testsupport {

namespace {

#ifdef _WIN32
constexpr bool kHostBuild = false;
constexpr char kSeparator = '\\';
#else
constexpr bool kHostBuild = true;
constexpr char kSeparator = '/';
#endif

// The environment variable through which tests/support/with-rsyslog-streams
// names its request folder (a host path).
const char kWrapperVariable[] = "VM_RSYSLOG_STREAMS";

// A host path as this program opens it: under Wine the host's root is
// drive Z:.
std::string localPath(std::string hostPath) {
  if (kHostBuild) return hostPath;
  for (char& c : hostPath) {
    if (c == '/') c = '\\';
  }
  return "Z:" + hostPath;
}

// The other way round, for the paths handed to rsyslogd.
std::string hostPath(std::string path) {
  if (kHostBuild) return path;
  // Only drive Z: is the host's root, so "Z:\tmp\a" becomes "/tmp/a", while another drive letter
  // stays in the path.
  if (path.size() >= 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':') path.erase(0, 2);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// An unset variable and an empty one give the same answer, which the constructor takes as "no
// wrapper".
std::string wrapperFolder() {
  const char* v = std::getenv(kWrapperVariable);
  return v ? std::string(v) : std::string();
}

// Receivers of one test program get folders of their own.
int nextReceiverNumber() {
  static int next = 0;
  return ++next;
}

// Spaces and line ends are skipped, so "51514\n" gives 51514. Empty text, as well as 0, is
// refused, because port_ uses 0 for "not known yet"; *port is written only on success.
bool parsePort(const std::string& text, std::uint16_t* port) {
  long v = 0;
  bool digits = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      digits = true;
      // Checking after each digit keeps v at 655359 or less, so a long run of digits cannot
      // overflow it.
      if (v > 65535) return false;
    } else if (c != '\n' && c != '\r' && c != ' ') {
      return false;
    }
  }
  if (!digits || v == 0) return false;
  *port = static_cast<std::uint16_t>(v);
  return true;
}

}  // namespace

std::string tlsCertFile(const std::string& name) { return localPath(std::string(VM_TLS_CERT_DIR) + "/" + name); }

RsyslogStreamReceiver::RsyslogStreamReceiver(const std::string& folder, const RsyslogStreamOptions& options)
    : options_(options) {
  const std::string leaf = "rsyslog-stream-" + std::to_string(nextReceiverNumber());
  const std::string wrapper = wrapperFolder();
  // A host build starts the script itself even when the variable is set.
  wrapped_ = !kHostBuild && !wrapper.empty();
  if (wrapped_) {
    // The host path is built first with '/', and the local one is derived from it, so both name
    // the same folder.
    hostFolder_ = wrapper + "/" + leaf;
    folder_ = localPath(hostFolder_);
  } else {
    folder_ = folder + kSeparator + leaf;
    hostFolder_ = folder_;
  }
  // The defaults are paths as this program opens them; scriptArguments() turns them into host
  // paths for rsyslogd.
  if (options_.tls) {
    if (options_.certFile.empty()) options_.certFile = tlsCertFile("server.pem");
    if (options_.keyFile.empty()) options_.keyFile = tlsCertFile("server-key.pem");
    if (options_.caFile.empty()) options_.caFile = tlsCertFile("ca.pem");
  }
}

RsyslogStreamReceiver::~RsyslogStreamReceiver() { stop(); }

bool RsyslogStreamReceiver::available() {
  // Nothing is checked behind the wrapper; a receiver that cannot run there shows up as a time-out
  // in start().
  if (wrapped_) return true;
  if (!kHostBuild) {
    error_ = "rsyslog runs on the host: run this test program through tests/support/with-rsyslog-streams";
    return false;
  }
  std::vector<std::string> argv = {"/bin/bash", sourceDir() + "/tests/support/rsyslog-stream", "--check"};
  if (options_.tls) argv.push_back("--tls");
  platform::ProcessOptions po;
  po.stdoutPath = folderFile("check.out");
  // The folder must exist before the check's output can go into it. start() makes it again because
  // the wrapped case returns before this point.
  platform::makeDirectory(folder_);
  if (platform::runProcess(argv, po, 10000) != 0) {
    error_ = readFile(po.stdoutPath);
    if (error_.empty()) error_ = "tests/support/rsyslog-stream --check failed";
    return false;
  }
  return true;
}

// On the first start port_ is 0, which asks for a port of the system's choice; later starts pass
// the port found then. An empty format is left out, so the script's default applies.
std::vector<std::string> RsyslogStreamReceiver::scriptArguments() const {
  std::vector<std::string> args = {"--port", std::to_string(port_)};
  if (options_.tls) {
    args.insert(args.end(), {"--tls", hostPath(options_.caFile), hostPath(options_.certFile), hostPath(options_.keyFile)});
    if (options_.requireClientCert) args.push_back("--client-auth");
    for (const std::string& c : options_.opensslCommands) args.insert(args.end(), {"--openssl-command", c});
  }
  if (!options_.format.empty()) args.insert(args.end(), {"--format", options_.format});
  return args;
}

bool RsyslogStreamReceiver::start(int timeoutMs) {
  if (!available()) return false;
  // The earlier receiver has to end before its files are removed and its port is asked for again.
  stop();
  error_.clear();
  platform::makeDirectory(folder_);
  // started_ is set only by a successful start, so leftovers of failed attempts are removed and
  // messages received before a restart are kept.
  if (!started_) platform::removeFile(folderFile("messages.log"));
  // A port file left by an earlier attempt would be taken by waitForPort() for the new receiver's
  // answer.
  platform::removeFile(folderFile("port"));
  bool ok = wrapped_ ? startThroughWrapper(timeoutMs) : startHere(timeoutMs);
  if (ok) started_ = true;
  return ok;
}

bool RsyslogStreamReceiver::startHere(int timeoutMs) {
  std::vector<std::string> argv = {"/bin/bash", sourceDir() + "/tests/support/rsyslog-stream"};
  for (const std::string& a : scriptArguments()) argv.push_back(a);
  argv.push_back(hostFolder_);
  platform::ProcessOptions po;
  po.stdoutPath = folderFile("rsyslogd.out");
  process_ = std::make_unique<platform::ChildProcess>();
  if (!process_->start(argv, po)) {
    error_ = "cannot start tests/support/rsyslog-stream";
    return false;
  }
  return waitForPort(timeoutMs);
}

// The wrapper looks for "start" files (one argument a line), starts the
// receiver, writes its process id to "pid" and takes "start" away; "stop"
// makes it end that receiver and take "stop" and "pid" away.
bool RsyslogStreamReceiver::startThroughWrapper(int timeoutMs) {
  std::string request;
  // Each argument takes one line, so none may contain a line feed.
  for (const std::string& a : scriptArguments()) request += a + "\n";
  writeFile(folderFile("start.tmp"), request);
  // The request is written under another name and renamed, so that "start" appears with its whole
  // content.
  if (!platform::renameFile(folderFile("start.tmp"), folderFile("start"))) {
    error_ = "cannot hand the start request to the wrapper in " + folder_;
    return false;
  }
  return waitForPort(timeoutMs);
}

// rsyslogd writes the port file only for a port it was left to choose; on
// a restart with the port given, a connection it accepts says it listens.
bool RsyslogStreamReceiver::waitForPort(int timeoutMs) {
  platform::Clock& clock = platform::systemClock();
  const std::int64_t deadline = clock.monotonicMs() + timeoutMs;
  platform::netStartup();
  for (;;) {
    std::uint16_t port = 0;
    if (port_ == 0 && parsePort(readFile(folderFile("port")), &port)) {
      port_ = port;
      return true;
    }
    if (port_ != 0) {
      platform::Socket s = platform::tcpConnect(platform::Endpoint{0x7f000001, port_}, 200);
      if (s != platform::kInvalidSocket) {
        platform::closeSocket(s);
        return true;
      }
    }
    // Only a child process can be seen to end early; behind the wrapper the loop runs on to the
    // deadline.
    if (!wrapped_ && (!process_->running() || process_->poll())) {
      error_ = "rsyslogd ended at start-up: " + log();
      return false;
    }
    // The deadline is checked after an attempt, so even a time-out of 0 tries once.
    if (clock.monotonicMs() >= deadline) break;
    clock.sleepMs(20);
  }
  error_ = "rsyslogd did not listen within " + std::to_string(timeoutMs) + " ms: " + log();
  return false;
}

// Can be called when nothing runs, as start() and the destructor do. port_ and started_ stay as
// they are for the next start.
void RsyslogStreamReceiver::stop() {
  if (wrapped_) {
    // Without a "pid" file there is no receiver to end, and a "stop" request would be left lying
    // for a later one.
    if (!platform::fileExists(folderFile("pid"))) return;
    writeFile(folderFile("stop"), "");
    platform::Clock& clock = platform::systemClock();
    const std::int64_t deadline = clock.monotonicMs() + 10000;
    while (platform::fileExists(folderFile("stop")) && clock.monotonicMs() < deadline) clock.sleepMs(20);
    return;
  }
  if (process_ && process_->running()) process_->kill();
  process_.reset();
}

bool RsyslogStreamReceiver::running() {
  // A pending "stop" already counts as not running, though "pid" may still be there.
  if (wrapped_) return platform::fileExists(folderFile("pid")) && !platform::fileExists(folderFile("stop"));
  return process_ && process_->running() && !process_->poll();
}

std::string RsyslogStreamReceiver::log() const { return readFile(folderFile("rsyslogd.out")); }

std::string RsyslogStreamReceiver::folderFile(const std::string& name) const { return folder_ + kSeparator + name; }

std::vector<std::string> RsyslogStreamReceiver::lines() const {
  // Only whole lines count: omfile may be caught in the middle of one.
  std::string content = readFile(folderFile("messages.log"));
  // With "one\ntwo\nthr" the cut falls after "two"; the rest is picked up by a later call once its
  // line feed is written.
  std::string::size_type end = content.rfind('\n');
  return splitLines(end == std::string::npos ? std::string() : content.substr(0, end + 1));
}

// Each round reads the whole file again and replaces *got, so it may hold more than count lines.
bool RsyslogStreamReceiver::waitForLines(std::size_t count, std::vector<std::string>* got, int timeoutMs) {
  platform::Clock& clock = platform::systemClock();
  const std::int64_t deadline = clock.monotonicMs() + timeoutMs;
  for (;;) {
    *got = lines();
    if (got->size() >= count) return true;
    if (clock.monotonicMs() >= deadline) break;
    clock.sleepMs(20);
  }
  error_ = "rsyslog wrote " + std::to_string(got->size()) + " of " + std::to_string(count) + " lines";
  return false;
}

}  // namespace testsupport
