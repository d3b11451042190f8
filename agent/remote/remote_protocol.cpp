// The remote administration port: listener, checks and the four directives.
#include "agent/remote/remote_protocol.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "agent/remote/config_writer.h"
#include "agent/remote/message_dump.h"
#include "agent/remote/upload_check.h"
#include "common/scramble.h"
#include "common/text.h"
#include "common/text_file.h"
#include "common/text_mode_reader.h"
#include "platform/files.h"
#include "platform/stdio_file.h"

namespace agent {

namespace {

const char kRequestReceived[] = "Remote configuration request received, from ";
const char kInvalidPort[] = "ERROR: Invalid TCP port. Remote config disabled.";
const char kCannotCreate[] = "ERROR: Cannot create TCP socket. Remote config disabled.";
const char kCannotBind[] = "ERROR: Cannot bind TCP socket. Remote config disabled.";
const char kOkReply[3] = {'O', 'K', '\0'};

// The nine audit messages: facility, severity, the text before the peer
// address and the text after it.
struct AuditMessage {
  OwnFacility facility;
  OwnSeverity severity;
  const char* beforePeer;
  const char* afterPeer;
};

const AuditMessage kAudit[] = {
    {OwnFacility::Internal, OwnSeverity::Error,
     "Vormetta Syslog Service: Invalid attempt to remotely access program configuration data from ",
     " address. Process will continue with no change to configuration parameters."},
    {OwnFacility::Internal, OwnSeverity::Error,
     "Vormetta Syslog Service: No directive used during remote access attempt from ",
     " address. Process will continue with no change to configuration parameters."},
    {OwnFacility::Internal, OwnSeverity::Error,
     "Vormetta Syslog Service: Invalid pass key used during remote access attempt from ",
     " address. Process will continue with no change to configuration parameters."},
    {OwnFacility::Internal, OwnSeverity::Error,
     "Vormetta Syslog Service: Invalid directive used during remote access attempt from ",
     " address. Process will continue with no change to configuration parameters."},
    {OwnFacility::Internal, OwnSeverity::Error, "Vormetta Syslog Service: Failed remote configuration attempt by ",
     " address. Premature ending to upload transmission. No change to existing configuration parameters. "},
    {OwnFacility::Internal, OwnSeverity::Error, "Vormetta Syslog Service: Failed remote configuration attempt by ",
     " address. Unable to configure destination address or port. No change to existing configuration "
     "parameters. "},
    {OwnFacility::Internal, OwnSeverity::Notice, "Vormetta Syslog Service remotely reconfigured by ",
     " address. Process will now resume execution with the new configuration parameters."},
    {OwnFacility::Internal, OwnSeverity::Error, "Vormetta Syslog Service: Failed remote key exchange attempt by ",
     " address. Premature ending to upload transmission. No change to existing encryption parameters. "},
    {OwnFacility::Auth, OwnSeverity::Notice, "Vormetta Syslog Service successful cipher key exchange by ",
     " address. Process will now resume execution with the new encryption parameters."},
};

enum Audit {
  kAuditAddress = 1,
  kAuditEmpty,
  kAuditPassKey,
  kAuditDirective,
  kAuditShortUpload,
  kAuditWriterFailed,
  kAuditReconfigured,
  kAuditShortKey,
  kAuditKeyReplaced,
};

constexpr std::size_t kUploadReadMax = 65536;

// A file read as a text-mode read gives it (common::TextModeReader): what
// "get " and "dmp " count and send.
class TextModeFile {
 public:
  explicit TextModeFile(const std::string& path) : file_(path, "rb"), reader_(file_.get()) {}
  bool isOpen() const { return file_.isOpen(); }
  int next() { return reader_.get(); }
  void rewind() { reader_.rewind(); }

 private:
  platform::StdioFile file_;
  common::TextModeReader reader_;
};

}  // namespace

int SocketClient::receive(char* buffer, std::size_t n) {
  if (socket_ == platform::kInvalidSocket) return 0;
  std::vector<platform::Socket> ready;
  // A client that sends nothing for the whole time-out has ended, as far as
  // the protocol is concerned.
  if (platform::waitReadable({socket_}, timeoutMs_, &ready) <= 0) return 0;
  int got = platform::tcpReceive(socket_, buffer, n);
  return got < 0 ? 0 : got;
}

int SocketClient::send(const char* data, std::size_t n) {
  if (socket_ == platform::kInvalidSocket) return -1;
  return platform::tcpSend(socket_, data, n);
}

void SocketClient::close() {
  platform::closeSocket(socket_);
  socket_ = platform::kInvalidSocket;
}

std::string readRequestLine(ClientConnection& client) {
  std::string line;
  char c;
  while (client.receive(&c, 1) == 1) {
    if (c == '\n' || c == '\0') break;
    if (line.size() < kRequestLineMax) line.push_back(c);
  }
  return line;
}

bool addressAllowed(const std::string& peer, const std::string& ownAddress, const std::string& destinationAddress) {
  return peer.compare(0, 4, "127.") == 0 || peer == ownAddress || peer == destinationAddress;
}

bool modeChecksAddress(int listenAuthMode) { return listenAuthMode == 1 || listenAuthMode == 3; }
bool modeChecksPassKey(int listenAuthMode) { return listenAuthMode == 2 || listenAuthMode == 3; }

bool passKeyAccepted(const std::string& requestLine, const std::string& passKey) {
  std::string given = requestLine.size() > kDirectiveLength ? requestLine.substr(kDirectiveLength) : std::string();
  return common::equalsNoCase(given, passKey);
}

std::int32_t decodeLengthField(const char bytes[4]) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[i]);
  return static_cast<std::int32_t>(v);
}

std::string encodeLengthField(std::int32_t value) {
  std::uint32_t v = static_cast<std::uint32_t>(value);
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

bool keepUploadedByte(unsigned char c, bool unicode) {
  if (unicode) return c != 0xff;
  return (c >= 0x20 && c <= 0x7e) || c == '\n';
}

RemoteAdministration::RemoteAdministration(const AgentConfig& config, MessageSink& sink, platform::Clock& clock,
                                           RemoteFiles files, RemoteHooks hooks)
    : config_(config), sink_(sink), clock_(clock), files_(std::move(files)), hooks_(std::move(hooks)) {}

RemoteAdministration::~RemoteAdministration() { closeListener(); }

const std::string& RemoteAdministration::ownAddress() {
  if (ownAddress_.empty()) {
    std::uint32_t a = 0;
    if (platform::ownAddress(&a)) ownAddress_ = platform::dottedAddress(a);
  }
  return ownAddress_;
}

void RemoteAdministration::listenerError(const char* text) {
  // Creation is tried again at every poll: only the first error of the
  // process reaches the program log, so a port in use does not fill it.
  if (listenerErrorLogged_) return;
  listenerErrorLogged_ = true;
  sink_.programLog(text);
}

bool RemoteAdministration::createListener() {
  int port = config_.settings.listenPort;
  if (port == kRefusedListenPort || port < 0 || port > kRefusedListenPort) {
    listenerError(kInvalidPort);
    return false;
  }
  platform::Socket s = platform::tcpOpen();
  if (s == platform::kInvalidSocket) {
    listenerError(kCannotCreate);
    return false;
  }
  if (!platform::tcpBindListen(s, 0, static_cast<std::uint16_t>(port), kListenBacklog)) {
    platform::closeSocket(s);
    listenerError(kCannotBind);
    return false;
  }
  listener_ = s;
  return true;
}

void RemoteAdministration::closeListener() {
  platform::closeSocket(listener_);
  listener_ = platform::kInvalidSocket;
}

void RemoteAdministration::poll() {
  if (config_.settings.listenPort == 0) return;
  if (listener_ == platform::kInvalidSocket && !createListener()) return;
  std::vector<platform::Socket> ready;
  if (platform::waitReadable({listener_}, 0, &ready) <= 0) return;
  platform::Endpoint peerEndpoint;
  platform::Socket s = platform::tcpAccept(listener_, &peerEndpoint);
  if (s == platform::kInvalidSocket) {
    closeListener();
    return;
  }
  std::string peer = platform::dottedAddress(peerEndpoint.address);
  sink_.programLog(kRequestReceived + peer);
  int timeoutSecs = config_.settings.listenReadTimeoutSecs;
  SocketClient client(s, (timeoutSecs > 0 ? timeoutSecs : 1) * 1000);
  serve(client, peer);
  client.close();
  // The listener is made again at the next poll, so a changed ListenPort
  // takes effect after this connection.
  closeListener();
}

void RemoteAdministration::audit(int number, const std::string& peer) {
  const AuditMessage& m = kAudit[number - 1];
  sink_.sendOwn(m.facility, m.severity, m.beforePeer + peer + m.afterPeer);
}

void RemoteAdministration::serve(ClientConnection& client, const std::string& peer) {
  const AgentSettings& s = config_.settings;
  // The address is checked before anything is read from the client.
  if (modeChecksAddress(s.listenAuthMode) && !addressAllowed(peer, ownAddress(), s.destinationAddress)) {
    audit(kAuditAddress, peer);
    return;
  }
  std::string line = common::descrambleText(readRequestLine(client));
  if (line.empty()) {
    audit(kAuditEmpty, peer);
    return;
  }
  if (modeChecksPassKey(s.listenAuthMode) && !passKeyAccepted(line, s.listenPassKey)) {
    audit(kAuditPassKey, peer);
    return;
  }
  std::string directive = line.substr(0, kDirectiveLength);
  if (common::equalsNoCase(directive, "get ")) {
    serveGet(client);
  } else if (common::equalsNoCase(directive, "put ")) {
    serveUpload(client, peer, false);
  } else if (common::equalsNoCase(directive, "key ")) {
    serveUpload(client, peer, true);
  } else if (common::equalsNoCase(directive, "dmp ")) {
    serveDump(client);
  } else {
    audit(kAuditDirective, peer);
  }
}

void RemoteAdministration::drainUntilClosed(ClientConnection& client) {
  char c;
  while (client.receive(&c, 1) == 1) {
  }
}

void RemoteAdministration::serveGet(ClientConnection& client) {
  TextModeFile file(files_.configFile);
  if (!file.isOpen()) return;
  std::int64_t count = 0;
  while (file.next() != EOF) ++count;
  std::string field = encodeLengthField(static_cast<std::int32_t>(count));
  if (client.send(field.data(), field.size()) != static_cast<int>(field.size())) return;

  // The chunked sender: every 1000 characters go in one send call and a
  // pause of 10 ms, and so does the remainder at the end. Once a send fails
  // or moves less than its chunk the client is gone (or has stopped
  // reading) and the rest is not offered.
  file.rewind();
  std::string chunk;
  chunk.reserve(kReplyChunkSize);
  bool sending = true;
  auto flush = [&] {
    sending = client.send(chunk.data(), chunk.size()) == static_cast<int>(chunk.size());
    clock_.sleepMs(kReplyChunkPauseMs);
    chunk.clear();
  };
  for (std::int64_t i = 0; sending && i < count; ++i) {
    int c = file.next();
    if (c == EOF) break;
    chunk.push_back(static_cast<char>(c));
    if (chunk.size() == kReplyChunkSize) flush();
  }
  if (sending && !chunk.empty()) flush();
  drainUntilClosed(client);
}

void RemoteAdministration::serveUpload(ClientConnection& client, const std::string& peer, bool isKey) {
  const std::string target = isKey ? files_.keyFile : files_.configFile;
  const std::string newFile = target + "_new";
  // Text mode: on win32 every line feed is stored as carriage return and
  // line feed, as the configuration tool writes its files.
  platform::StdioFile out(newFile, "w");
  if (!out) return;

  char field[4];
  if (client.receive(field, sizeof field) != static_cast<int>(sizeof field)) {
    out.close();
    platform::removeFile(newFile);
    return;
  }
  const std::int64_t announced = decodeLengthField(field);
  const bool unicode = config_.settings.unicode;

  // Never more is asked for than is still announced, so block reads take
  // the same bytes that single-byte reads would.
  std::int64_t received = 0;
  bool written = true;  // a failed write (a full disk) leaves a cut file
  std::vector<char> buffer(kUploadReadMax);
  std::string kept;
  while (received < announced) {
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(announced - received, kUploadReadMax));
    int got = client.receive(buffer.data(), want);
    if (got <= 0) break;
    received += got;
    kept.clear();
    for (int i = 0; i < got; ++i) {
      if (keepUploadedByte(static_cast<unsigned char>(buffer[i]), unicode)) kept.push_back(buffer[i]);
    }
    if (!platform::writeToFile(out.get(), kept.data(), kept.size())) written = false;
  }
  if (!out.close()) written = false;
  // "OK" is the answer whatever the outcome: the client learns the result
  // from the syslog message only.
  client.send(kOkReply, sizeof kOkReply);
  client.close();

  if (received < announced) {
    audit(isKey ? kAuditShortKey : kAuditShortUpload, peer);
    platform::removeFile(newFile);
    return;
  }

  // A body that could not be stored whole replaces nothing; it is refused
  // like a body that was not read whole.
  if (!written) {
    audit(isKey ? kAuditShortKey : kAuditWriterFailed, peer);
    platform::removeFile(newFile);
    return;
  }

  if (isKey) {
    // One rename replaces the key file: there is never a moment without one.
    platform::renameFile(newFile, files_.keyFile);
    if (hooks_.loadKey) hooks_.loadKey();
    audit(kAuditKeyReplaced, peer);
    return;
  }

  const AgentSettings& s = config_.settings;
  WriterValues values{s.destinationAddress, s.destinationPort, s.listenAuthMode, s.listenPassKey, s.unicode};
  if (!runConfigurationWriter(newFile, values)) {
    audit(kAuditWriterFailed, peer);
    platform::removeFile(newFile);
    return;
  }
  // The reload must be able to read the new file whole: a value that stops
  // the reader before the DestinationAddress line would leave the built-in
  // address in force and lock the uploading server out, and one after it
  // would leave the rest of the file unread. Such an upload is refused.
  std::string rewritten;
  if (!common::readWholeFile(newFile, &rewritten) || !rewrittenUploadReadsWhole(rewritten, config_)) {
    audit(kAuditWriterFailed, peer);
    platform::removeFile(newFile);
    return;
  }
  // One rename replaces the configuration: it is never missing, empty or
  // partial. A failed rename is not reported; the reload then reads the
  // configuration file that is in place.
  platform::renameFile(newFile, files_.configFile);
  if (hooks_.reloadConfiguration) hooks_.reloadConfiguration();
  audit(kAuditReconfigured, peer);
}

void RemoteAdministration::serveDump(ClientConnection& client) {
  std::string agentTime = platform::formatTime("%Y/%m/%d %H:%M:%S", clock_.localTime(clock_.now()));
  std::string clientTime = readRequestLine(client);
  long offset = clockOffset(clientTime, agentTime, clock_, config_.settings.unicode);
  if (hooks_.collectDump) {
    hooks_.collectDump(offset, agentTime, files_.dumpFile);
  } else {
    platform::StdioFile(files_.dumpFile, "wb").close();  // an empty dump
  }

  {
    TextModeFile file(files_.dumpFile);
    std::int64_t count = 0;
    if (file.isOpen()) {
      while (file.next() != EOF) ++count;
      file.rewind();
    }
    std::string field = encodeLengthField(static_cast<std::int32_t>(count));
    bool sending = client.send(field.data(), field.size()) == static_cast<int>(field.size());
    // One byte per send call; once a send fails the client is gone and the
    // rest is not offered.
    for (std::int64_t i = 0; sending && i < count; ++i) {
      int c = file.next();
      if (c == EOF) break;
      char b = static_cast<char>(c);
      sending = client.send(&b, 1) == 1;
    }
  }
  drainUntilClosed(client);
  platform::removeFile(files_.dumpFile);
}

}  // namespace agent
