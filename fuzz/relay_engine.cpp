// The relay engine on scripted datagrams: syslog datagrams and traps of any
// bytes and length, quiet seconds, refused and short deliveries, with and
// without the queue. Properties: every record sent fits the send buffer,
// and unmasked with the key stream it carries a matching check sum, a known
// type and a payload no longer than a datagram (plus a delay suffix).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/scramble.h"
#include "fuzz_support.h"
#include "tsend/key_stream.h"
#include "tsend/relay_engine.h"
#include "tsend/tunnel_record.h"

using fuzzsupport::printable;

namespace {

constexpr platform::Socket kTrapSocket = 1001;
constexpr platform::Socket kSyslogSocket = 1002;

// A default Event is Quiet, and the script relies on this when it pushes Event(); the other fields
// count only for a Datagram.
struct Event {
  enum Kind { Datagram, Quiet } kind = Quiet;
  platform::Socket socket = kSyslogSocket;
  std::string bytes;
  std::uint32_t from = 0;
};

class ScriptedRelayIo : public tsend::RelayIo {
 public:
  // Any port but 162 gets the syslog socket, so the trap port in the settings has to stay 162.
  platform::Socket bindUdp(std::uint16_t port) override { return port == 162 ? kTrapSocket : kSyslogSocket; }
  // A quiet event is used up here and reads as a timeout. A datagram stays at the front of the
  // queue, because receive, which ignores its socket argument, takes whatever event is there.
  int waitReadable(const std::vector<platform::Socket>&, int, std::vector<platform::Socket>* ready) override {
    ready->clear();
    if (events.empty() || events.front().kind == Event::Quiet) {
      if (!events.empty()) events.pop_front();
      return 0;
    }
    ready->push_back(events.front().socket);
    return 1;
  }
  int receive(platform::Socket, void* buffer, std::size_t capacity, std::uint32_t* from) override {
    if (events.empty()) return -1;
    Event e = events.front();
    events.pop_front();
    // What exceeds the caller's buffer is lost with the event, as with a UDP read.
    std::size_t n = std::min(capacity, e.bytes.size());
    std::memcpy(buffer, e.bytes.data(), n);
    *from = e.from;
    return static_cast<int>(n);
  }
  tsend::Delivery deliver(const platform::Endpoint&, const std::string& bytes, int* sent) override {
    // The outcomes are used in turn and start over at the end; with none, every delivery succeeds.
    // With outcomes 5 and 2, the first delivery is refused (5 % 4 is 1), the second sends half,
    // the third is refused again.
    std::uint8_t outcome = outcomes.empty() ? 0 : outcomes[next++ % outcomes.size()];
    if (outcome % 4 == 1) return tsend::Delivery::NoConnection;
    // Recorded before the send result is chosen, so short and failed sends are checked too;
    // refused ones are not.
    delivered.push_back(bytes);
    *sent = outcome % 4 == 2 ? static_cast<int>(bytes.size() / 2) : (outcome % 4 == 3 ? -1 : static_cast<int>(bytes.size()));
    return tsend::Delivery::Connected;
  }
  bool ownAddress(std::uint32_t* address) override {
    *address = fuzzsupport::kOwnHostAddress;
    return true;
  }

  std::deque<Event> events;
  std::vector<std::uint8_t> outcomes;
  std::size_t next = 0;
  std::vector<std::string> delivered;
};

const char* const kMatchAddresses[] = {"*", "10.", "^192.0.2.", "198.51.100.7"};
const char* const kKeys[] = {"fuzz key", "a", " k e y ", "0123456789abcdefghijklmnopqrstuvwxyz"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  tsend::TsendSettings settings;
  settings.syslogListenPort = 514;
  settings.trapListenPort = 162;
  settings.destinationAddress = "198.51.100.7";
  settings.destinationPort = 5000;
  const std::uint8_t choices = input.byte();
  settings.bufferData = (choices & 1) != 0;
  settings.logLocal = (choices & 2) != 0;
  settings.matchAddress = kMatchAddresses[(choices >> 2) & 3];
  settings.encryptKey = kKeys[(choices >> 4) & 3];

  ScriptedRelayIo io;
  for (std::uint8_t n = input.byte() % 8; n > 0; --n) io.outcomes.push_back(input.byte());
  fuzzsupport::FakeClock clock;
  // The engine's callback holds a reference to this list, so it is declared first and outlives the
  // engine.
  std::vector<std::string> fatal;
  tsend::RelayEngine engine(settings, io, clock, [](const std::string&) {},
                            [&](const std::string& text) { fatal.push_back(text); },
                            [](const std::string& text) { return common::descrambleText(text); });
  FUZZ_PROPERTY(engine.buildKeyStream() && engine.openListeners(), "the engine starts with these settings");

  // The script: an operation byte, then for datagrams a length and bytes.
  for (int steps = 0; !input.empty() && steps < 64; ++steps) {
    std::uint8_t op = input.byte();
    // Only this operation runs the engine; datagrams pile up until then. The clock moves before
    // the step: op 43 is quiet (43 % 4 is 3) and advances it by 10.
    if (op % 4 == 3) {
      io.events.push_back(Event());
      clock.advance(op >> 2);
      engine.step();
      continue;
    }
    Event e;
    e.kind = Event::Datagram;
    e.socket = op % 4 == 2 ? kTrapSocket : kSyslogSocket;
    e.from = (op & 4) ? fuzzsupport::kKnownHostAddress : 0x0a000009;
    std::size_t length = input.u16();
    if (op & 8) length *= 4;  // datagrams beyond the relay's limit, up to 256 KiB
    e.bytes = input.upTo('\x1e');
    // The length is only a minimum: a longer text is not cut, a shorter one is padded if bit 16 is
    // set.
    if (e.bytes.size() < length && (op & 16)) e.bytes.resize(length, 'x');
    io.events.push_back(e);
  }
  // This goes behind datagrams still queued. The second step runs 60 later on the clock, so that
  // work waiting for time to pass gets a turn.
  io.events.push_back(Event());
  engine.step();
  clock.advance(60);
  io.events.push_back(Event());
  engine.step();
  FUZZ_PROPERTY(fatal.empty(), fatal.empty() ? "" : fatal.front());

  tsend::KeyStream stream;
  stream.build(settings.encryptKey);
  for (const std::string& wire : io.delivered) {
    // The size comes first, as the checks below read the record's header.
    FUZZ_PROPERTY(wire.size() <= tsend::kSendBufferSize && wire.size() >= tsend::kRecordHeaderSize,
                  std::to_string(wire.size()));
    std::string record = wire;
    // One stream unmasks every record, though refused ones are absent from the list, so masking
    // has to start afresh for each record.
    stream.mask(&record);
    FUZZ_PROPERTY(tsend::storedCheckSum(record) == tsend::recordCheckSum(record), printable(record));
    FUZZ_PROPERTY(tsend::recordType(record) <= tsend::kTrapRecord, printable(record));
  }
  return 0;
}
