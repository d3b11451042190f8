// What the setup and uninstall programs ask of the system, each behind a
// small interface so that their logic runs against fakes in tests: command
// runs, the registry calls of the uninstall entry, the shell (environment,
// special folders, shortcuts) and host name lookup. The real ones forward
// to the platform layer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/shell.h"

namespace setup {

class CommandRunner {
 public:
  enum class Window { Hidden, Shown };
  virtual ~CommandRunner() = default;
  // Starts a command line in the working directory: hidden means a hidden
  // window, a new console and inherited handles. Returns an id above 0, or
  // 0 when the command cannot be started.
  virtual int start(const std::string& commandLine, Window window) = 0;
  // True while the process has not ended (its exit code reads "still active").
  virtual bool running(int id) = 0;
  // Forgets the process; one that still runs goes on running.
  virtual void release(int id) = 0;
};

// The uninstall entry's registry calls, all under HKEY_LOCAL_MACHINE.
class SetupRegistry {
 public:
  enum class Creation { Failed, Created, OpenedExisting };
  virtual ~SetupRegistry() = default;
  virtual bool deleteSubKey(const std::string& parent, const std::string& name) = 0;
  virtual Creation createSubKey(const std::string& parent, const std::string& name) = 0;
  virtual bool setString(const std::string& key, const std::string& valueName, const std::string& value) = 0;
  // A string value read into a buffer of bufferBytes bytes.
  virtual bool readString(const std::string& key, const std::string& valueName, std::size_t bufferBytes,
                          std::string* value) = 0;
};

class SetupShell {
 public:
  virtual ~SetupShell() = default;
  virtual bool environment(const std::string& name, std::string* value) = 0;
  virtual bool specialFolder(platform::SpecialFolder folder, std::string* path) = 0;
  virtual bool createShortcut(const std::string& linkFile, const std::string& target,
                              const std::string& description) = 0;
};

class HostLookup {
 public:
  virtual ~HostLookup() = default;
  // inet_addr; false for text it refuses.
  virtual bool inetAddr(const std::string& text, std::uint32_t* address) = 0;
  // gethostbyname: the first address of the answer.
  virtual bool lookupHost(const std::string& name, std::uint32_t* address) = 0;
};

// The server edition's port checks. Each closes what it opened before it
// returns, and binds only the wildcard address or connects only to
// loopback.
class PortProbe {
 public:
  enum class Bind { Bound, NoSocket, InUse };
  enum class Connect { Connected, Refused, NoSocket };
  virtual ~PortProbe() = default;
  // A UDP socket bound to the port on every local address.
  virtual Bind bindUdp(int port) = 0;
  // A TCP connection to 127.0.0.1 at the port.
  virtual Connect connectLoopback(int port) = 0;
};

// Everything the wizards' logic reaches the system through.
struct SystemServices {
  CommandRunner& runner;
  SetupRegistry& registry;
  SetupShell& shell;
  HostLookup& lookup;
  platform::Clock& clock;
  PortProbe& ports;
};

// The real ones.
CommandRunner& systemCommandRunner();
SetupRegistry& systemSetupRegistry();
SetupShell& systemSetupShell();
HostLookup& systemHostLookup();
PortProbe& systemPortProbe();

// True when the local Service Control Manager opens with all access rights
// (it is closed again at once).
bool serviceManagerOpens();

// A hidden command run: start the command, then read whether it still runs
// and pause 500 ms, at most ten times, stopping after the first pause that
// follows its end (about five seconds at most). The exit code is not looked
// at; a command that cannot be started is passed over.
void runHiddenCommand(CommandRunner& runner, platform::Clock& clock, const std::string& commandLine);

// Starts a command line and does not wait for it.
void startCommand(CommandRunner& runner, const std::string& commandLine, CommandRunner::Window window);

constexpr int kCommandPollPauseMs = 500;
constexpr int kCommandPolls = 10;

}  // namespace setup
