// Child processes started with an argument vector, never through a shell:
// CreateProcess on win32 (each argument quoted by the Windows rules),
// posix_spawn on posix.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The identifier of this process (getpid, GetCurrentProcessId).
unsigned long currentProcessId();

struct ProcessOptions {
  // Files for the child's standard streams; empty means "inherit ours"
  // (stdin: empty means the null device).
  std::string stdinPath;
  std::string stdoutPath;     // created or truncated
  bool stderrToStdout = true;  // else stderr is inherited
  std::string workingDirectory;  // empty: ours
  bool hidden = false;           // win32: no window for the child
};

// How startCommandLine starts a program.
struct CommandLineOptions {
  bool hidden = false;          // win32: the child's window is not shown
  bool newConsole = false;      // win32: the child gets a console of its own
  bool inheritHandles = false;  // the child inherits our inheritable handles
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills a child that still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is the program path. Returns false (and lastSystemError()) when
  // the program cannot be started.
  bool start(const std::vector<std::string>& argv, const ProcessOptions& options = ProcessOptions());
  // Starts a whole command line as the system's CreateProcess takes it: the
  // program is the line's first word, found by the system's rules, in our
  // working directory. On posix the line is split at blanks into an
  // argument vector (there is no quoting). Returns false when it cannot be
  // started.
  bool startCommandLine(const std::string& commandLine, const CommandLineOptions& options);
  // Lets the child go: it is neither waited for nor ended when this object
  // goes away.
  void detach();
  // True once the child has ended; its exit status is then in exitCode().
  bool poll();
  // Waits at most timeoutMs; true when the child has ended. With timeoutMs
  // < 0 it blocks until the child ends, however short its run.
  bool wait(int timeoutMs);
  // Ends the child at once and reaps it.
  void kill();
  bool running() const { return started_ && !ended_; }
  int exitCode() const { return exitCode_; }

 private:
  bool started_ = false;
  bool ended_ = false;
  int exitCode_ = -1;
  // Each OS uses one of the two; the other stays unused.
  [[maybe_unused]] long long pid_ = 0;      // posix pid
  [[maybe_unused]] void* handle_ = nullptr;  // win32 process handle
};

// Runs a program to its end (or kills it after timeoutMs; < 0: waits as
// long as it runs) and returns its exit code, or -1 when it could not be
// started or was killed.
int runProcess(const std::vector<std::string>& argv, const ProcessOptions& options, int timeoutMs);

// One argument quoted for a Windows command line so that the C runtime's
// parser gives it back unchanged (backslashes before quotes doubled).
std::string quoteWindowsArgument(const std::string& argument);
std::string windowsCommandLine(const std::vector<std::string>& argv);

}  // namespace platform
