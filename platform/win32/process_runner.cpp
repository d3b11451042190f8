// CreateProcess behind platform/process_runner.h.
#include "platform/process_runner.h"

#include <windows.h>

#include "platform/process.h"

namespace platform {

namespace {

// Launches programs in a console of their own and hands out the process handle, cast to Handle,
// with 0 meaning that nothing was started. The runner keeps no list of its children, so the caller
// brings the handle back to running() and finally to close(), once.
class Win32ProcessRunner : public ProcessRunner {
 public:
  Handle start(const std::vector<std::string>& argv) override {
    if (argv.empty()) return 0;
    std::string line = windowsCommandLine(argv);
    std::vector<char> cmd(line.begin(), line.end());
    cmd.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    // No application name: the command line's first word is looked up as
    // the system looks up commands, so "notepad.exe" is found.
    if (!::CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &si,
                          &pi)) {
      // Saved at once, because a later system call may overwrite the thread's error; a successful
      // start leaves the stored code as it was.
      lastError_ = ::GetLastError();
      return 0;
    }
    ::CloseHandle(pi.hThread);
    return reinterpret_cast<Handle>(pi.hProcess);
  }
  bool running(Handle process) override {
    DWORD code = 0;
    // A failed query counts as not running, as does the 0 handle.
    return process != 0 && ::GetExitCodeProcess(reinterpret_cast<HANDLE>(process), &code) && code == STILL_ACTIVE;
  }
  void close(Handle process) override {
    if (process != 0) ::CloseHandle(reinterpret_cast<HANDLE>(process));
  }
  unsigned long lastError() override { return lastError_; }

 private:
  unsigned long lastError_ = 0;
};

}  // namespace

ProcessRunner& systemProcessRunner() {
  static Win32ProcessRunner runner;
  return runner;
}

}  // namespace platform
