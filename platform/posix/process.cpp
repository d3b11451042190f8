// posix_spawn behind platform/process.h.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

// Handed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace platform {

ChildProcess::~ChildProcess() {
  if (running()) kill();
}

// Splits at spaces only: runs of spaces give no empty arguments, and quotes are ordinary
// characters. A blank line gives an empty list, which start refuses.
bool ChildProcess::startCommandLine(const std::string& commandLine, const CommandLineOptions& /*options*/) {
  std::vector<std::string> argv;
  std::size_t i = 0;
  while (i < commandLine.size()) {
    while (i < commandLine.size() && commandLine[i] == ' ') ++i;
    std::size_t end = commandLine.find(' ', i);
    if (end == std::string::npos) end = commandLine.size();
    if (end > i) argv.push_back(commandLine.substr(i, end - i));
    i = end;
  }
  return start(argv);
}

// An object starts at most one child; after a failed spawn it may be tried again. argv[0] is used
// as a path, without a search through PATH.
bool ChildProcess::start(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (argv.empty() || started_) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without an input file the child reads end of file at once instead of sharing this process's
  // standard input.
  posix_spawn_file_actions_addopen(&actions, 0, options.stdinPath.empty() ? "/dev/null" : options.stdinPath.c_str(),
                                   O_RDONLY, 0);
  if (!options.stdoutPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order added, so descriptor 1 must already be the output file when it
    // is duplicated to 2.
    if (options.stderrToStdout) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (!options.workingDirectory.empty()) {
    // Added after the opens, so relative redirection paths are resolved in the parent's directory,
    // not in the child's.
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // posix_spawn returns its error instead of setting errno.
    errno = rc;
    return false;
  }
  pid_ = pid;
  started_ = true;
  return true;
}

namespace {

// The exit code in a status waitpid gave back: -1 for a child that did not
// end by itself (a signal).
int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

bool ChildProcess::poll() {
  if (!started_) return false;
  // A child can be reaped only once and its pid may then be reused, so the stored result answers
  // from here on.
  if (ended_) return true;
  int status = 0;
  pid_t r = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
  if (r == 0) return false;
  ended_ = true;
  // A waitpid error also counts as ended, with code -1, so callers do not wait forever.
  exitCode_ = r > 0 ? exitCodeOf(status) : -1;
  return true;
}

bool ChildProcess::wait(int timeoutMs) {
  if (!started_) return false;
  if (ended_) return true;
  if (timeoutMs < 0) {
    // Blocks until the child ends, so a short run is not lengthened by a
    // polling step.
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(static_cast<pid_t>(pid_), &status, 0);
    } while (r < 0 && errno == EINTR);
    ended_ = true;
    exitCode_ = r > 0 ? exitCodeOf(status) : -1;
    return true;
  }
  // Polled in small steps: waitpid has no time-out of its own.
  for (int waited = 0; waited <= timeoutMs; waited += 5) {
    if (poll()) return true;
    timespec ts{0, 5 * 1000000L};
    ::nanosleep(&ts, nullptr);
  }
  // Catches a child that ended during the last sleep. With a timeout of 12 the loop polls at about
  // 0, 5 and 10 ms, and this poll comes at about 15.
  return poll();
}

void ChildProcess::kill() {
  if (!running()) return;
  ::kill(static_cast<pid_t>(pid_), SIGKILL);
  // SIGKILL cannot be caught, so this blocking wait is normally short; it reaps the child so that
  // no zombie remains.
  int status = 0;
  ::waitpid(static_cast<pid_t>(pid_), &status, 0);
  ended_ = true;
  exitCode_ = -1;
}

unsigned long currentProcessId() { return static_cast<unsigned long>(getpid()); }

}  // namespace platform
