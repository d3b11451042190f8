// Sending over a byte stream (TCP or TLS): the bounded queue in which
// messages wait for the receiver, the growing pause between attempts to
// reach it, the link that connects, sends and tells when the receiver was
// lost and when it is back, and the sender thread that owns the connection
// so that the main loop never waits for the receiver.
//
// The queue and the link are plain classes driven by the caller's clock, so
// their rules are tested with a fake connection and a fake clock; the
// sender thread only runs the link and waits between its steps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/stream.h"

namespace agent {

constexpr std::size_t kStreamQueueDefault = 10000;
constexpr std::size_t kStreamQueueMax = 1000000;
constexpr int kReconnectPauseFirstMs = 1000;
constexpr int kReconnectPauseMaxMs = 60000;
constexpr int kStreamConnectTimeoutMs = 5000;
// A receiver that takes nothing for this long counts as lost.
constexpr int kStreamSendTimeoutMs = 10000;

// The messages (whole frames) that wait for the receiver, oldest first. A
// full queue drops its oldest message to make room and counts it. Safe to
// use from the main loop and the sender thread at once.
class StreamQueue {
 public:
  explicit StreamQueue(std::size_t capacity);

  // Adds a frame at the end; when the queue is full its oldest is dropped.
  void push(std::string frame);
  // Takes the oldest frame out; false when the queue is empty.
  bool take(std::string* frame);
  // Puts a frame that could not be sent back in front, so that it goes
  // first; when the queue has filled up meanwhile it counts as dropped.
  void putBack(std::string frame);

  std::size_t size() const;
  std::size_t capacity() const { return capacity_; }
  // The frames dropped since the last call, and the count starts again.
  std::uint64_t takeDropped();

  // Waits at most timeoutMs (< 0: without limit) until a frame waits (only
  // when forMessage) or stop() was called.
  void wait(int timeoutMs, bool forMessage);
  void stop();
  bool stopped() const;

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> frames_;
  std::uint64_t dropped_ = 0;
  bool stopped_ = false;
};

// The pause before the next attempt to reach the receiver: 1 s after the
// first failed attempt, doubled after each further one, at most 60 s.
class ReconnectPause {
 public:
  int next();
  void reset() { nextMs_ = kReconnectPauseFirstMs; }

 private:
  int nextMs_ = kReconnectPauseFirstMs;
};

// Makes a connection to the receiver (the real one: platform/stream.h).
class StreamConnector {
 public:
  virtual ~StreamConnector() = default;
  // Null with the reason in *error when the receiver cannot be reached or
  // is refused.
  virtual std::unique_ptr<platform::StreamConnection> connect(std::string* error) = 0;
};

// What the link tells about the receiver. Called on the thread that runs
// the link, with no lock of the queue held.
class StreamLinkEvents {
 public:
  virtual ~StreamLinkEvents() = default;
  // Once when the receiver is lost (or cannot be reached at all after the
  // start), with the reason of the first failure.
  virtual void receiverLost(const std::string& reason) = 0;
  // Once when it is reached again: waited is what the queue holds then (all
  // of it now goes out), dropped what the full queue dropped since the last
  // such report.
  virtual void receiverBack(std::size_t waited, std::uint64_t dropped) = 0;
};

class StreamLink {
 public:
  // step() returns this when it is connected and nothing waits.
  static constexpr int kIdle = -1;

  StreamLink(StreamQueue& queue, StreamConnector& connector, StreamLinkEvents& events);

  // One step at monotonic time nowMs: connects when no connection exists
  // and the pause since the last failed attempt is over, then sends the
  // oldest waiting frame. Returns 0 when the next step may follow at once,
  // the milliseconds until the next attempt to connect, or kIdle.
  int step(std::int64_t nowMs);

  bool connected() const { return connection_ != nullptr; }
  // True from the first failure until the receiver is reached again.
  bool down() const { return down_; }

 private:
  // Drops the connection (or the failed attempt) and, the first time,
  // reports the loss.
  void lose(const std::string& reason);

  StreamQueue& queue_;
  StreamConnector& connector_;
  StreamLinkEvents& events_;
  std::unique_ptr<platform::StreamConnection> connection_;
  ReconnectPause pause_;
  std::int64_t nextAttemptMs_ = 0;
  bool attemptDue_ = true;
  bool down_ = false;
};

// The thread that runs a link: started once, fed by push() from any
// thread, stopped (after a bounded time to send what waits) before the
// connector and the events go away.
class StreamSender {
 public:
  StreamSender(std::size_t capacity, StreamConnector& connector, StreamLinkEvents& events, platform::Clock& clock);
  ~StreamSender();
  StreamSender(const StreamSender&) = delete;
  StreamSender& operator=(const StreamSender&) = delete;

  void start();
  void push(std::string frame) { queue_.push(std::move(frame)); }
  // Lets the thread send what waits for at most flushMs while it is
  // connected, then ends it. Safe to call more than once.
  void stop(int flushMs);

  StreamQueue& queue() { return queue_; }

 private:
  void run();

  StreamQueue queue_;
  StreamLink link_;
  platform::Clock& clock_;
  std::thread thread_;
  std::atomic<std::int64_t> flushUntilMs_{0};
};

}  // namespace agent
