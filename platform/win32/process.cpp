// CreateProcess behind platform/process.h.
#include "platform/process.h"

#include <windows.h>

#include <vector>

namespace platform {

namespace {

// Starts child processes with CreateProcessA and follows each through its process handle. start()
// builds the command line from an argument list and can send the standard streams to files, while
// startCommandLine() passes on a ready-made line; both refuse once started_ is set, so one object
// serves one child at most. A finished child is noticed in wait(), which poll() calls with no
// waiting time, and kill() ends one that is still running. The destructor kills a running child
// before it closes the handle.
HANDLE openInheritable(const std::string& path, bool forWriting) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return ::CreateFileA(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                       forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (running()) kill();
  if (handle_) ::CloseHandle(static_cast<HANDLE>(handle_));
}

bool ChildProcess::start(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (argv.empty() || started_) return false;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
  bool redirect = !options.stdinPath.empty() || !options.stdoutPath.empty();
  if (redirect) {
    // This flag makes the system take all three handles from si, so each one needs a value: with
    // only stdoutPath given, standard input still has to be opened, on NUL.
    si.dwFlags |= STARTF_USESTDHANDLES;
    in = options.stdinPath.empty() ? openInheritable("NUL", false) : openInheritable(options.stdinPath, false);
    si.hStdInput = in;
    if (!options.stdoutPath.empty()) {
      out = openInheritable(options.stdoutPath, true);
      si.hStdOutput = out;
      si.hStdError = options.stderrToStdout ? out : ::GetStdHandle(STD_ERROR_HANDLE);
    } else {
      si.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
      si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    }
  }
  if (options.hidden) {
    si.dwFlags |= STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
  }
  std::string line = windowsCommandLine(argv);
  std::vector<char> cmd(line.begin(), line.end());
  cmd.push_back('\0');
  PROCESS_INFORMATION pi{};
  BOOL ok = ::CreateProcessA(argv[0].c_str(), cmd.data(), nullptr, nullptr, redirect ? TRUE : FALSE,
                             options.hidden ? CREATE_NO_WINDOW : 0, nullptr,
                             options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(), &si, &pi);
  // Taken before the CloseHandle calls below, which could replace the error the caller is to see.
  DWORD err = ::GetLastError();
  // The child holds its own inherited copies, so ours are closed whether or not it started.
  if (in != INVALID_HANDLE_VALUE) ::CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
  if (!ok) {
    ::SetLastError(err);
    return false;
  }
  ::CloseHandle(pi.hThread);
  // Keeping this handle open keeps the exit code readable after the child has ended.
  handle_ = pi.hProcess;
  pid_ = pi.dwProcessId;
  started_ = true;
  return true;
}

bool ChildProcess::startCommandLine(const std::string& commandLine, const CommandLineOptions& options) {
  if (commandLine.empty() || started_) return false;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  if (options.hidden) {
    si.dwFlags |= STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
  }
  std::vector<char> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back('\0');
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, options.inheritHandles ? TRUE : FALSE,
                        options.newConsole ? CREATE_NEW_CONSOLE : 0, nullptr, nullptr, &si, &pi)) {
    return false;
  }
  ::CloseHandle(pi.hThread);
  handle_ = pi.hProcess;
  pid_ = pi.dwProcessId;
  started_ = true;
  return true;
}

bool ChildProcess::poll() { return wait(0); }

bool ChildProcess::wait(int timeoutMs) {
  if (!started_) return false;
  if (ended_) return true;
  // A negative bound waits without limit: -1 becomes INFINITE, 0 only looks, and 250 waits up to
  // 250 ms.
  DWORD rc = ::WaitForSingleObject(static_cast<HANDLE>(handle_), timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  if (rc != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  ::GetExitCodeProcess(static_cast<HANDLE>(handle_), &code);
  exitCode_ = static_cast<int>(code);
  ended_ = true;
  return true;
}

void ChildProcess::kill() {
  if (!running()) return;
  ::TerminateProcess(static_cast<HANDLE>(handle_), 1);
  ::WaitForSingleObject(static_cast<HANDLE>(handle_), 5000);
  // Set here and not through wait(), so a killed child reports -1, not the 1 given to
  // TerminateProcess, and later wait() calls return true at once.
  ended_ = true;
  exitCode_ = -1;
}

unsigned long currentProcessId() { return GetCurrentProcessId(); }

}  // namespace platform
