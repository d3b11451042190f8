// posix_spawnp behind platform/process_runner.h.
#include "platform/process_runner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace platform {

namespace {

class PosixProcessRunner : public ProcessRunner {
 public:
  // The handle is the child's pid, and 0 stands for failure, as no child has that pid. The program
  // is searched for in PATH. A successful start leaves the last error as it was.
  Handle start(const std::vector<std::string>& argv) override {
    if (argv.empty()) return 0;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, argv[0].c_str(), nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
      lastError_ = static_cast<unsigned long>(rc);
      return 0;
    }
    return static_cast<Handle>(pid);
  }
  bool running(Handle process) override {
    if (process == 0) return false;
    int status = 0;
    // The call that finds the child ended also reaps it and drops its exit status. Later calls get
    // -1 and still answer false.
    pid_t rc = ::waitpid(static_cast<pid_t>(process), &status, WNOHANG);
    return rc == 0;  // a reaped or unknown child has ended
  }
  // The handle is only a number, so nothing is released; the child is reaped through running.
  void close(Handle) override {}
  unsigned long lastError() override { return lastError_; }

 private:
  unsigned long lastError_ = 0;
};

}  // namespace

ProcessRunner& systemProcessRunner() {
  static PosixProcessRunner runner;
  return runner;
}

}  // namespace platform
