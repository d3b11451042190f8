// The remote administration port: a TCP listener served once per main-loop
// pass without waiting, an address check and a pass key, and one directive
// per connection: "get " reads the configuration file, "put " replaces it,
// "key " replaces the cipher key file, "dmp " returns every message of the
// agent's sources up to now. Every refusal and every change is reported as
// a syslog message.
//
// Every read from a client waits at most the listen read time-out; a read
// that times out ends the connection just as the client closing it would,
// so a silent or stalled client cannot hold the main loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "agent/config/config.h"
#include "agent/output/message_sink.h"
#include "platform/clock.h"
#include "platform/net.h"

namespace agent {

constexpr std::size_t kRequestLineMax = 1022;  // bytes of a request line that are used
constexpr std::size_t kDirectiveLength = 4;    // "get " and the others, blank included
constexpr int kListenBacklog = 256;
constexpr int kRefusedListenPort = 65535;
constexpr std::size_t kReplyChunkSize = 1000;
constexpr int kReplyChunkPauseMs = 10;

// One connected client as the protocol reads and writes it.
class ClientConnection {
 public:
  virtual ~ClientConnection() = default;
  // Reads at most n bytes once. Returns the count read, or 0 when the
  // connection has ended: closed by the client, failed, or silent for the
  // whole read time-out.
  virtual int receive(char* buffer, std::size_t n) = 0;
  // One send call; the count sent, or -1.
  virtual int send(const char* data, std::size_t n) = 0;
  // Closes the connection; later calls do nothing.
  virtual void close() = 0;
};

// A client on a connected socket; every receive, and every send, waits at
// most timeoutMs, so a client that stops reading cannot hold the agent either.
class SocketClient : public ClientConnection {
 public:
  SocketClient(platform::Socket socket, int timeoutMs) : socket_(socket), timeoutMs_(timeoutMs) {
    platform::setSendTimeout(socket_, timeoutMs_);
  }
  ~SocketClient() override { close(); }
  SocketClient(const SocketClient&) = delete;
  SocketClient& operator=(const SocketClient&) = delete;
  int receive(char* buffer, std::size_t n) override;
  int send(const char* data, std::size_t n) override;
  void close() override;

 private:
  platform::Socket socket_;
  int timeoutMs_;
};

// Reads a request line: bytes up to a line feed, a zero byte or the end of
// the connection (the ending byte is not part of it). The first 1022 bytes
// are kept; the rest of the line is read and dropped. A carriage return is
// an ordinary byte.
std::string readRequestLine(ClientConnection& client);

// The address rule of modes 1 and 3: a loopback peer ("127." at the start),
// the agent's own address or the destination address, as exact texts.
bool addressAllowed(const std::string& peer, const std::string& ownAddress, const std::string& destinationAddress);
bool modeChecksAddress(int listenAuthMode);
bool modeChecksPassKey(int listenAuthMode);
// Everything after the directive's 4 characters, compared with the pass key
// without regard to case (a line shorter than 4 characters has an empty one).
bool passKeyAccepted(const std::string& requestLine, const std::string& passKey);

// The length field: a signed 32-bit integer, little-endian.
std::int32_t decodeLengthField(const char bytes[4]);
std::string encodeLengthField(std::int32_t value);

// The byte filter of uploads: printable characters and line feeds, or in
// Unicode mode every byte but 0xFF.
bool keepUploadedByte(unsigned char c, bool unicode);

// What the protocol needs from the agent around it.
struct RemoteHooks {
  // The configuration reload after a successful "put ".
  std::function<void()> reloadConfiguration;
  // Loads the key file again after a successful "key ".
  std::function<void()> loadKey;
  // Writes every message up to agentTime, moved by offset seconds, into
  // resultFile (the dump collection). Without it the dump is empty.
  std::function<void(long offset, const std::string& agentTime, const std::string& resultFile)> collectDump;
};

struct RemoteFiles {
  std::string configFile = "QX-sysmsg.cnf";
  std::string keyFile = "QX-sysmsg.key";
  std::string dumpFile = "dump.tmp";
};

class RemoteAdministration {
 public:
  // The configuration is read at every poll, so a reload is followed at once.
  RemoteAdministration(const AgentConfig& config, MessageSink& sink, platform::Clock& clock, RemoteFiles files,
                       RemoteHooks hooks);
  ~RemoteAdministration();
  RemoteAdministration(const RemoteAdministration&) = delete;
  RemoteAdministration& operator=(const RemoteAdministration&) = delete;

  // Serves at most one pending connection without waiting for one. The
  // listener is made at the first poll and again after every connection.
  void poll();

  // Steps after the accept, for one client whose address text is peer:
  // the checks and the directive. The caller closes the connection.
  void serve(ClientConnection& client, const std::string& peer);

  // The agent's own address text, looked up until it is found once.
  const std::string& ownAddress();
  // Puts a known address in place of the lookup (tests).
  void setOwnAddress(const std::string& address) { ownAddress_ = address; }

  bool listening() const { return listener_ != platform::kInvalidSocket; }

 private:
  bool createListener();
  void listenerError(const char* text);
  void closeListener();
  void audit(int number, const std::string& peer);
  void serveGet(ClientConnection& client);
  void serveUpload(ClientConnection& client, const std::string& peer, bool isKey);
  void serveDump(ClientConnection& client);
  void drainUntilClosed(ClientConnection& client);

  const AgentConfig& config_;
  MessageSink& sink_;
  platform::Clock& clock_;
  RemoteFiles files_;
  RemoteHooks hooks_;
  platform::Socket listener_ = platform::kInvalidSocket;
  bool listenerErrorLogged_ = false;
  std::string ownAddress_;
};

}  // namespace agent
