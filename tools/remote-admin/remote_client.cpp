// The client side of the remote administration protocol.
#include "remote_client.h"

#include <vector>

#include "common/scramble.h"
#include "platform/net.h"
#include "platform/syserror.h"

namespace remoteclient {

namespace {

// The wait between two attempts; a retry time of 3 seconds leaves room for about 15 of them.
constexpr int kRetryPauseMs = 200;

// A clock that gives the scrambler the offset we choose.
class FixedOffsetClock : public platform::Clock {
 public:
  explicit FixedOffsetClock(int ms) : ms_(ms) {}
  std::int64_t now() override { return 0; }
  // The one value that carries the offset; the other methods give fixed results and sleepMs
  // returns at once.
  std::int64_t monotonicMs() override { return ms_; }
  std::tm localTime(std::int64_t) override { return std::tm{}; }
  void sleepMs(int) override {}

 private:
  int ms_;
};

// The system's text may end in a line end or blanks, which are cut because the caller prints it
// inside a line. If nothing is left, the error number is given instead.
std::string netErrorText() {
  std::string text = platform::systemErrorDescription(static_cast<unsigned long>(platform::lastNetError()));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "error " + std::to_string(platform::lastNetError()) : text;
}

// One TCP connection, opened by the constructor and closed by the destructor. Callers check ok()
// before sending or receiving. After a failure error() gives the text, and portClosed() tells
// withRetries whether another attempt makes sense. It cannot be copied, since two copies would
// close the same socket.
class Connection {
 public:
  explicit Connection(const Target& target) : timeoutMs_(target.timeoutMs) {
    platform::netStartup();
    std::uint32_t address = 0;
    // The name is looked up only when it is no numeric address. An unknown host leaves portClosed_
    // false and is therefore not tried again.
    if (!platform::inetAddr(target.host, &address) && !platform::lookupHost(target.host, &address)) {
      error_ = "cannot find host " + target.host;
      return;
    }
    socket_ = platform::tcpConnectFrom(target.sourceAddress, platform::Endpoint{address, target.port},
                                       target.timeoutMs);
    if (socket_ == platform::kInvalidSocket) {
      error_ = "cannot connect to " + target.host + ":" + std::to_string(target.port) + ": " + netErrorText();
      // Refused (the port is closed between the agent's passes) or timed
      // out alike: tried again for the retry time.
      portClosed_ = true;
    }
  }
  ~Connection() { platform::closeSocket(socket_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool ok() const { return socket_ != platform::kInvalidSocket; }
  const std::string& error() const { return error_; }
  // Refused, or reset before any byte arrived.
  bool portClosed() const { return portClosed_; }

  bool sendAll(const std::string& data) {
    std::size_t done = 0;
    // One send may take only part of the data; done moves on by what was taken until nothing is
    // left.
    while (done < data.size()) {
      int n = platform::tcpSend(socket_, data.data() + done, data.size() - done);
      if (n <= 0) {
        error_ = "connection lost while sending: " + netErrorText();
        // A reset counts as a closed port only while no reply byte has come; after that the agent
        // may have acted on the request.
        if (!received_ && platform::lastNetErrorWasReset()) portClosed_ = true;
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Reads up to n bytes (n < 0: until the agent closes). Stops at a close or
  // after a read that waited the whole time-out.
  std::string receive(long long n, bool* timedOut) {
    std::string data;
    std::vector<char> buf(65536);
    *timedOut = false;
    while (n < 0 || static_cast<long long>(data.size()) < n) {
      std::vector<platform::Socket> ready;
      // The time-out starts anew for each read, so a slow but steady reply may take longer than
      // timeoutMs_ in all.
      if (platform::waitReadable({socket_}, timeoutMs_, &ready) <= 0) {
        *timedOut = true;
        break;
      }
      std::size_t want = buf.size();
      // Never asks for more than is still missing: receive(4) must leave the bytes behind the
      // length field for the next call.
      if (n >= 0) want = std::min<std::size_t>(want, static_cast<std::size_t>(n - static_cast<long long>(data.size())));
      int got = platform::tcpReceive(socket_, buf.data(), want);
      // Only a reset sets the mark. An orderly close gives 0 and ends the loop with whatever has
      // arrived.
      if (got < 0 && !received_ && data.empty() && platform::lastNetErrorWasReset()) portClosed_ = true;
      if (got <= 0) break;
      received_ = true;
      data.append(buf.data(), static_cast<std::size_t>(got));
    }
    return data;
  }

 private:
  platform::Socket socket_ = platform::kInvalidSocket;
  int timeoutMs_;
  std::string error_;
  bool portClosed_ = false;
  bool received_ = false;  // some byte of a reply came
};

Result failure(const std::string& text, bool portClosed = false) {
  Result r;
  r.error = text;
  r.portClosed = portClosed;
  return r;
}

// Four bytes, lowest first: 258 becomes 2, 1, 0, 0. The shifts work on the unsigned value.
std::string lengthField(std::int32_t v) {
  std::uint32_t u = static_cast<std::uint32_t>(v);
  return std::string{static_cast<char>(u & 255), static_cast<char>((u >> 8) & 255),
                     static_cast<char>((u >> 16) & 255), static_cast<char>((u >> 24) & 255)};
}

std::int32_t readLengthField(const std::string& b) {
  std::uint32_t u = 0;
  // Begins with the highest byte, b[3], so b must hold at least four bytes. Without the cast to
  // unsigned char a byte such as 0xFF could be negative and set all the higher bits.
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(b[i]);
  return static_cast<std::int32_t>(u);
}

std::string lineEnd(const Request& request) { return request.crlf ? "\r\n" : "\n"; }

// Sends the request line (and what follows it), then reads a length field
// and that many bytes.
Result exchangeWithLengthReply(const Target& target, const std::string& sent) {
  Connection c(target);
  if (!c.ok()) return failure(c.error(), c.portClosed());
  if (!c.sendAll(sent)) return failure(c.error(), c.portClosed());
  bool timedOut = false;
  std::string field = c.receive(4, &timedOut);
  if (field.size() < 4) {
    if (c.portClosed()) return failure("the connection was reset before a reply", true);
    return failure(timedOut ? "no reply within the time-out" : "the agent closed the connection without a reply");
  }
  std::int32_t length = readLengthField(field);
  // Must be refused before the next read, because receive() takes a negative count as "until the
  // agent closes".
  if (length < 0) return failure("the agent announced a negative length");
  Result r;
  r.reply = c.receive(length, &timedOut);
  // A reply cut short is a failure as a whole; the part that arrived is dropped and only its size
  // is reported.
  if (static_cast<std::int32_t>(r.reply.size()) < length) {
    return failure("the reply ended after " + std::to_string(r.reply.size()) + " of " + std::to_string(length) +
                   " bytes");
  }
  r.ok = true;
  return r;
}

}  // namespace

// A line feed ends the request line, so a scrambled text that held one would be cut there. The
// offsets 0 to 98 are tried in turn, and the first text without a line feed or zero byte is taken.
// Unscrambled requests are returned as they are.
std::string requestLine(const Request& request) {
  std::string plain = request.directive + request.passKey;
  if (!request.scramble) return plain;
  for (int offset = 0; offset < 99; ++offset) {
    FixedOffsetClock clock(offset);
    std::string s = common::scrambleText(plain, clock);
    if (s.find('\n') == std::string::npos && s.find('\0') == std::string::npos) return s;
  }
  // Reached only when none of the 99 offsets gave such a text.
  return common::scrambleText(plain, platform::systemClock());
}

namespace {

// One attempt at an upload: request line, body length, body, then the answer. It makes its own
// connection, so withRetries can call it again from the start.
Result uploadOnce(const Target& target, const Request& request, const std::string& body) {
  Connection c(target);
  if (!c.ok()) return failure(c.error(), c.portClosed());
  // The length field must reach the agent in one read: it goes in one send
  // with the request line, and the body after it.
  if (!c.sendAll(requestLine(request) + lineEnd(request) + lengthField(static_cast<std::int32_t>(body.size()))) ||
      !c.sendAll(body)) {
    return failure(c.error(), c.portClosed());
  }
  bool timedOut = false;
  Result r;
  r.reply = c.receive(3, &timedOut);
  // The length 3 keeps the zero byte in the comparison; without it the expected text would be just
  // two characters.
  if (r.reply != std::string("OK\0", 3)) {
    if (r.reply.empty() && c.portClosed()) return failure("the connection was reset before a reply", true);
    return failure(timedOut ? "no reply within the time-out" : "the agent closed the connection without \"OK\"");
  }
  r.ok = true;
  return r;
}

}  // namespace

// Runs the attempt at least once and repeats it only while the port was found closed. The time is
// checked after an attempt, so a retry time of 0 means a single try, and an attempt already begun
// is not cut off at the deadline.
Result withRetries(const Target& target, const std::function<Result()>& attempt) {
  platform::Clock& clock = target.clock ? *target.clock : platform::systemClock();
  const std::int64_t giveUp = clock.monotonicMs() + target.retryRefusedMs;
  for (;;) {
    Result r = attempt();
    if (r.ok || !r.portClosed || clock.monotonicMs() >= giveUp) return r;
    clock.sleepMs(kRetryPauseMs);
  }
}

Result getConfiguration(const Target& target, const Request& request) {
  const std::string sent = requestLine(request) + lineEnd(request);
  // The lambda may capture by reference because it is used only until withRetries returns.
  return withRetries(target, [&] { return exchangeWithLengthReply(target, sent); });
}

Result upload(const Target& target, const Request& request, const std::string& body) {
  return withRetries(target, [&] { return uploadOnce(target, request, body); });
}

Result dump(const Target& target, const Request& request, const std::string& clockLine) {
  // The clock line ends with a line feed alone even when request.crlf is set; that choice applies
  // to the request line.
  const std::string sent = requestLine(request) + lineEnd(request) + clockLine + "\n";
  return withRetries(target, [&] { return exchangeWithLengthReply(target, sent); });
}

}  // namespace remoteclient
