#include "tsend/relay_engine.h"

#include <algorithm>
#include <utility>

#include "common/match.h"
#include "tsend/tunnel_record.h"

namespace tsend {

namespace {

constexpr std::size_t kReceiveBufferSize = 65536;
constexpr char kScrambledPrefix[] = "data://";

}  // namespace

RelayEngine::RelayEngine(const TsendSettings& settings, RelayIo& io, platform::Clock& clock, LogLine log,
                         FatalError fatal, Descrambler descramble)
    : settings_(settings),
      io_(io),
      clock_(clock),
      log_(std::move(log)),
      fatal_(std::move(fatal)),
      descramble_(std::move(descramble)),
      receiveBuffer_(kReceiveBufferSize) {}

RelayEngine::~RelayEngine() {
  platform::closeSocket(trapSocket_);
  platform::closeSocket(syslogSocket_);
}

bool RelayEngine::buildKeyStream() {
  if (keyStream_.build(settings_.encryptKey)) return true;
  fatal_("No \"EncryptKey\" value in configuration file");
  return false;
}

bool RelayEngine::openListeners() {
  const std::uint16_t trapPort = static_cast<std::uint16_t>(settings_.trapListenPort & 0xffff);
  if (trapPort == 0) {
    fatal_("ERROR: Invalid \"TrapListenPort\" value in configuration file.");
    return false;
  }
  trapSocket_ = io_.bindUdp(trapPort);
  trapPort_ = trapPort;
  if (trapSocket_ == platform::kInvalidSocket) {
    trapSocket_ = io_.bindUdp(kTrapFallbackPort);
    trapPort_ = kTrapFallbackPort;
  }
  if (trapSocket_ == platform::kInvalidSocket) {
    fatal_("ERROR: Cannot listen to configured SNMP trap port");
    return false;
  }

  const std::uint16_t syslogPort = static_cast<std::uint16_t>(settings_.syslogListenPort & 0xffff);
  if (syslogPort == 0) {
    fatal_("ERROR: Invalid \"SyslogListenPort\" value in configuration file.");
    return false;
  }
  syslogSocket_ = io_.bindUdp(syslogPort);
  if (syslogSocket_ == platform::kInvalidSocket) {
    fatal_("ERROR: Cannot listen to configured Syslog port");
    return false;
  }

  serviceNotice("Vormetta Tunnel Sender Service startup.", 6);
  return true;
}

void RelayEngine::step() {
  const std::vector<platform::Socket> listeners{trapSocket_, syslogSocket_};
  std::vector<platform::Socket> ready;
  // Datagrams first, for as long as they come; a quiet second (or a failed
  // wait) ends the loop.
  while (io_.waitReadable(listeners, kQuietWaitMs, &ready) > 0) {
    for (platform::Socket s : ready) {
      if (s == trapSocket_) receiveTrap();
    }
    for (platform::Socket s : ready) {
      if (s == syslogSocket_) receiveSyslog();
    }
  }
  workOffQueue();
}

void RelayEngine::receiveTrap() {
  std::uint32_t sender = 0;
  const int n = io_.receive(trapSocket_, receiveBuffer_.data(), receiveBuffer_.size(), &sender);
  if (n <= 0) return;
  const std::size_t length = static_cast<std::size_t>(n);
  if (length > kDatagramMax) {
    log_("SNMP trap of " + std::to_string(length) + " bytes dropped: longer than " + std::to_string(kDatagramMax) +
         " bytes.");
    return;
  }
  // Every SNMP message is an ASN.1 sequence; anything else is not a trap.
  if (static_cast<unsigned char>(receiveBuffer_[0]) != 0x30) return;
  if (!senderMatches(sender)) return;
  queueOrSend(makeRecord(kTrapRecord, sender, std::string(receiveBuffer_.data(), length)));
}

void RelayEngine::receiveSyslog() {
  std::uint32_t sender = 0;
  const int n = io_.receive(syslogSocket_, receiveBuffer_.data(), receiveBuffer_.size(), &sender);
  if (n < 0) return;
  std::size_t length = static_cast<std::size_t>(n);
  if (length > kDatagramMax) {
    log_("Syslog datagram of " + std::to_string(length) + " bytes cut to " + std::to_string(kDatagramMax) +
         " bytes.");
    length = kDatagramMax;
  }
  // The text ends at the first zero byte.
  const char* data = receiveBuffer_.data();
  const char* end = std::find(data, data + length, '\0');
  const std::size_t prefixLength = sizeof kScrambledPrefix - 1;
  if (static_cast<std::size_t>(end - data) >= prefixLength && std::equal(data, data + prefixLength, kScrambledPrefix)) {
    std::string text = descramble_(std::string(data, end));
    text = text.substr(0, text.find('\0'));
    // The payload is as long as the datagram at most.
    if (text.size() > length) text.resize(length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!senderMatches(sender)) return;
    queueOrSend(makeRecord(kSyslogRecord, sender, text));
    return;
  }
  // A plain text goes from the receive buffer into its record in one copy.
  while (end != data && (end[-1] == '\n' || end[-1] == '\r')) --end;
  if (!senderMatches(sender)) return;
  queueOrSend(makeRecord(kSyslogRecord, sender, data, static_cast<std::size_t>(end - data)));
}

bool RelayEngine::senderMatches(std::uint32_t sender) const {
  // An empty pattern matches every text: no address to format.
  if (settings_.matchAddress.empty()) return true;
  return common::textMatch(settings_.matchAddress, platform::dottedAddress(sender));
}

void RelayEngine::queueOrSend(std::string record) {
  if (!settings_.bufferData) {
    // A record that cannot be delivered is lost; sendRecord has logged why.
    sendRecord(std::move(record));
    return;
  }
  queue_.push(std::move(record), clock_.now());
}

void RelayEngine::workOffQueue() {
  if (!settings_.bufferData) return;
  if (failures_ > 0 && !queue_.empty()) {
    // The notice is also the test of the link: while it cannot be sent,
    // the queue stays as it is.
    const std::string notice = "Vormetta QX-tsend.exe: Network connection re-established. Sending " +
                               std::to_string(queue_.count()) +
                               " queued messages pending transmission since previous network interruption.";
    if (!serviceNotice(notice, 4)) return;
  }
  failures_ = 0;
  while (!queue_.empty()) {
    const RelayQueue::Entry& oldest = queue_.oldest();
    std::string record = oldest.record;
    const std::int64_t age = clock_.now() - oldest.queuedAt;
    if (recordType(record) == kSyslogRecord && age > kDelayedAfterSeconds && record.size() > kRecordHeaderSize) {
      const std::string suffix = " (Delayed: " + std::to_string(age) + " secs)";
      if (record.size() + suffix.size() <= kSendBufferSize) record += suffix;
    }
    if (!sendRecord(std::move(record))) return;  // stays at the head for the next pass
    queue_.popOldest();
  }
}

bool RelayEngine::serviceNotice(const std::string& text, int severity) {
  std::uint32_t own = 0;
  if (!io_.ownAddress(&own)) own = 0;
  std::string payload = "<" + std::to_string(40 + severity) + ">" + text;
  // The notice record is 256 bytes with room for a terminating zero.
  payload.resize(std::min(payload.size(), kNoticeRecordSize - kRecordHeaderSize - 1));
  return sendRecord(makeRecord(kSyslogRecord, own, payload));
}

bool RelayEngine::sendRecord(std::string record) {
  if (!destinationKnown_) {
    // The address was checked with inet_addr at start-up; a host name
    // lookup is only the fall-back. When neither gives an address the
    // attempt counts as a failed connection and the next one tries again.
    std::uint32_t address = 0;
    if (platform::inetAddr(settings_.destinationAddress, &address) ||
        platform::lookupHost(settings_.destinationAddress, &address)) {
      destination_ = platform::Endpoint{address, static_cast<std::uint16_t>(settings_.destinationPort & 0xffff)};
      destinationKnown_ = true;
    }
  }
  int sent = -1;
  const std::size_t length = record.size();
  putCheckSum(&record);
  keyStream_.mask(&record);
  if (!destinationKnown_ || io_.deliver(destination_, record, &sent) == Delivery::NoConnection) {
    ++failures_;
    log_("Cannot connect to destination. No message sent.");
    return false;
  }
  // A failed or short send is a failed delivery: the destination has at
  // most a cut record, which its check sum refuses.
  if (sent != static_cast<int>(length)) {
    ++failures_;
    log_("Cannot send to destination. Message not delivered - " + std::to_string(sent < 0 ? 0 : sent) + " of " +
         std::to_string(length) + " bytes sent.");
    return false;
  }
  if (settings_.logLocal) {
    log_("Message relayed to '" + settings_.destinationAddress + "' - " + std::to_string(sent) + " bytes.");
  }
  return true;
}

}  // namespace tsend
