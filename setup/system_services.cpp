// The real system behind the wizards' interfaces, and the command runs.
#include "setup/system_services.h"

#include <map>
#include <memory>

#include "platform/env.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/service.h"

namespace setup {

namespace {

// Carries out the setup programs' system interfaces by forwarding each call to the platform layer
// and translating its results into the interfaces' own enums and bools. The accessor functions
// below hand out one shared object per interface, built on first use. The command runner keeps
// state between calls: start files a child process under a new id, running looks it up and release
// drops it, so an id is good only with the runner that issued it. The two free functions at the
// end wrap that sequence, one with bounded waiting and one without.
class SystemCommandRunner : public CommandRunner {
 public:
  int start(const std::string& commandLine, Window window) override {
    auto child = std::make_unique<platform::ChildProcess>();
    platform::CommandLineOptions options;
    if (window == Window::Hidden) {
      options.hidden = true;
      options.newConsole = true;
      options.inheritHandles = true;
    }
    // A failed start returns before an id is taken, and the child object goes with the unique_ptr,
    // so the map holds started processes only.
    if (!child->startCommandLine(commandLine, options)) return 0;
    // Counting up before use makes the first id 1 and keeps 0 free to mean failure.
    int id = ++last_;
    children_[id] = std::move(child);
    return id;
  }
  bool running(int id) override {
    auto it = children_.find(id);
    // An id that was released or never issued reads as not running, so a polling loop on it ends.
    return it != children_.end() && !it->second->poll();
  }
  void release(int id) override {
    auto it = children_.find(id);
    if (it == children_.end()) return;
    // Detach has to come before the erase, because erasing destroys the ChildProcess object.
    it->second->detach();
    children_.erase(it);
  }

 private:
  int last_ = 0;
  std::map<int, std::unique_ptr<platform::ChildProcess>> children_;
};

class SystemSetupRegistry : public SetupRegistry {
 public:
  bool deleteSubKey(const std::string& parent, const std::string& name) override {
    return platform::deleteLocalMachineSubKey(parent, name);
  }
  Creation createSubKey(const std::string& parent, const std::string& name) override {
    switch (platform::createLocalMachineSubKey(parent, name)) {
      case platform::KeyCreation::Created:
        return Creation::Created;
      case platform::KeyCreation::OpenedExisting:
        return Creation::OpenedExisting;
      default:
        return Creation::Failed;
    }
  }
  bool setString(const std::string& key, const std::string& valueName, const std::string& value) override {
    return platform::setLocalMachineStringValue(key, valueName, value);
  }
  bool readString(const std::string& key, const std::string& valueName, std::size_t bufferBytes,
                  std::string* value) override {
    platform::RegistryKey k = platform::openLocalMachineKey(key);
    if (!k) return false;
    bool ok = platform::queryStringValue(k, valueName, bufferBytes, value);
    // The key is closed whether or not the query succeeded; only a key that did not open skips
    // this.
    platform::closeKey(k);
    return ok;
  }
};

class SystemSetupShell : public SetupShell {
 public:
  bool environment(const std::string& name, std::string* value) override { return platform::getEnv(name, value); }
  bool specialFolder(platform::SpecialFolder folder, std::string* path) override {
    return platform::specialFolderPath(folder, path);
  }
  bool createShortcut(const std::string& linkFile, const std::string& target,
                      const std::string& description) override {
    return platform::createShellLink(linkFile, target, description);
  }
};

class SystemHostLookup : public HostLookup {
 public:
  bool inetAddr(const std::string& text, std::uint32_t* address) override { return platform::inetAddr(text, address); }
  bool lookupHost(const std::string& name, std::uint32_t* address) override {
    return platform::lookupHost(name, address);
  }
};

class SystemPortProbe : public PortProbe {
 public:
  Bind bindUdp(int port) override {
    // A socket of its own first, so that a system without a working UDP
    // stack is told apart from a port in use.
    platform::Socket probe = platform::udpOpen();
    if (probe == platform::kInvalidSocket) return Bind::NoSocket;
    platform::closeSocket(probe);
    // The cast keeps the low 16 bits, so 65537 would be tried as port 1; callers must pass a port
    // in range.
    platform::Socket s = platform::udpBind(0, static_cast<std::uint16_t>(port));
    if (s == platform::kInvalidSocket) return Bind::InUse;
    platform::closeSocket(s);
    return Bind::Bound;
  }
  Connect connectLoopback(int port) override {
    platform::Socket probe = platform::tcpOpen();
    if (probe == platform::kInvalidSocket) return Connect::NoSocket;
    platform::closeSocket(probe);
    // Loopback answers at once; the bound keeps a filtered port from
    // holding the wizard.
    platform::Socket s = platform::tcpConnect(platform::Endpoint{0x7f000001u, static_cast<std::uint16_t>(port)},
                                              kLoopbackConnectMs);
    // A connection that times out is reported as Refused too, not only one that is turned down.
    if (s == platform::kInvalidSocket) return Connect::Refused;
    platform::closeSocket(s);
    return Connect::Connected;
  }
  static constexpr int kLoopbackConnectMs = 2000;
};

}  // namespace

PortProbe& systemPortProbe() {
  static SystemPortProbe probe;
  return probe;
}

CommandRunner& systemCommandRunner() {
  static SystemCommandRunner runner;
  return runner;
}

SetupRegistry& systemSetupRegistry() {
  static SystemSetupRegistry registry;
  return registry;
}

SetupShell& systemSetupShell() {
  static SystemSetupShell shell;
  return shell;
}

HostLookup& systemHostLookup() {
  static SystemHostLookup lookup;
  return lookup;
}

// The scoped manager is a temporary: it is tested first and closed at the end of this expression.
bool serviceManagerOpens() { return static_cast<bool>(platform::openScopedManager(platform::systemServiceManager())); }

void runHiddenCommand(CommandRunner& runner, platform::Clock& clock, const std::string& commandLine) {
  int id = runner.start(commandLine, CommandRunner::Window::Hidden);
  if (id == 0) return;
  for (int poll = 0; poll < kCommandPolls; ++poll) {
    // The state is read before the pause. A command that ends after 600 ms is seen running at 0
    // and 500 ms and ended at 1000 ms, and the loop stops at 1500 ms.
    bool stillRunning = runner.running(id);
    clock.sleepMs(kCommandPollPauseMs);
    if (!stillRunning) break;
  }
  // Reached after a timeout as well; a command still busy after ten polls is let go, not stopped.
  runner.release(id);
}

void startCommand(CommandRunner& runner, const std::string& commandLine, CommandRunner::Window window) {
  int id = runner.start(commandLine, window);
  if (id != 0) runner.release(id);
}

}  // namespace setup
