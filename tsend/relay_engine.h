// The relay engine: two UDP listeners (syslog and SNMP traps), the address
// filter, the queue and the delivery of masked tunnel records over TCP, one
// connection per record.
//
// The engine runs on the main thread. Everything it touches outside itself
// comes in through the constructor: the network (RelayIo), the clock (queue
// ages and delay suffixes), the program log, the fatal-error path and the
// descrambler, so a test can drive step() through quiet seconds, failing
// destinations and aged records without waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/net.h"
#include "tsend/key_stream.h"
#include "tsend/relay_io.h"
#include "tsend/relay_queue.h"
#include "tsend/settings.h"

namespace tsend {

// Datagrams are relayed up to this length: a syslog datagram that is longer
// is cut to it, a longer trap is dropped (a cut SNMP message no longer
// parses). Both are logged.
constexpr std::size_t kDatagramMax = 4986;
// The buffer a record is sent from; a delay suffix that would make a record
// longer than this is left off, so the message itself is never cut.
constexpr std::size_t kSendBufferSize = 5000;
// The service's own notices are built in a record of this size.
constexpr std::size_t kNoticeRecordSize = 256;
// Syslog records queued longer than this many seconds carry a delay suffix.
constexpr std::int64_t kDelayedAfterSeconds = 10;
// One wait for datagrams; a wait that ends quiet ends the step.
constexpr int kQuietWaitMs = 1000;
// Where traps are received when the configured trap port cannot be bound.
constexpr std::uint16_t kTrapFallbackPort = 11162;

class RelayEngine {
 public:
  using LogLine = std::function<void(const std::string&)>;
  // Does not return in the program; when a test's does, the engine gives up
  // the operation that failed.
  using FatalError = std::function<void(const std::string&)>;
  using Descrambler = std::function<std::string(const std::string&)>;

  RelayEngine(const TsendSettings& settings, RelayIo& io, platform::Clock& clock, LogLine log, FatalError fatal,
              Descrambler descramble);
  ~RelayEngine();
  RelayEngine(const RelayEngine&) = delete;
  RelayEngine& operator=(const RelayEngine&) = delete;

  // From EncryptKey, before the listeners are opened. False after a fatal error.
  bool buildKeyStream();
  // Binds both UDP ports and sends the start-up notice. False after a fatal error.
  bool openListeners();
  // One pass of the main loop: receive until a wait ends quiet, then work
  // off the queue once.
  void step();

  const RelayQueue& queue() const { return queue_; }
  const KeyStream& keyStream() const { return keyStream_; }
  std::int64_t failureCount() const { return failures_; }
  std::uint16_t trapPort() const { return trapPort_; }

 private:
  void receiveTrap();
  void receiveSyslog();
  bool senderMatches(std::uint32_t sender) const;
  void queueOrSend(std::string record);
  void workOffQueue();
  bool serviceNotice(const std::string& text, int severity);
  bool sendRecord(std::string record);

  TsendSettings settings_;
  RelayIo& io_;
  platform::Clock& clock_;
  LogLine log_;
  FatalError fatal_;
  Descrambler descramble_;

  KeyStream keyStream_;
  RelayQueue queue_;
  platform::Socket trapSocket_ = platform::kInvalidSocket;
  platform::Socket syslogSocket_ = platform::kInvalidSocket;
  std::uint16_t trapPort_ = 0;
  bool destinationKnown_ = false;
  platform::Endpoint destination_;
  // Failed deliveries since the queue was last worked off.
  std::int64_t failures_ = 0;
  // Large enough for any UDP datagram, so the length of an over-long one is known.
  std::vector<char> receiveBuffer_;
};

}  // namespace tsend
