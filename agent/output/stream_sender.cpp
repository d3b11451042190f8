#include "agent/output/stream_sender.h"

#include <chrono>

namespace agent {

StreamQueue::StreamQueue(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

void StreamQueue::push(std::string frame) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (frames_.size() >= capacity_) {
      frames_.pop_front();
      ++dropped_;
    }
    frames_.push_back(std::move(frame));
  }
  changed_.notify_all();
}

bool StreamQueue::take(std::string* frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (frames_.empty()) return false;
  *frame = std::move(frames_.front());
  frames_.pop_front();
  return true;
}

void StreamQueue::putBack(std::string frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The frame is older than everything in the queue: when there is no room
  // it is the one to drop.
  if (frames_.size() >= capacity_) {
    ++dropped_;
    return;
  }
  frames_.push_front(std::move(frame));
}

std::size_t StreamQueue::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_.size();
}

std::uint64_t StreamQueue::takeDropped() {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint64_t n = dropped_;
  dropped_ = 0;
  return n;
}

void StreamQueue::wait(int timeoutMs, bool forMessage) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [&] { return stopped_ || (forMessage && !frames_.empty()); };
  if (timeoutMs < 0) {
    changed_.wait(lock, ready);
  } else {
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }
}

void StreamQueue::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

bool StreamQueue::stopped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopped_;
}

int ReconnectPause::next() {
  const int pause = nextMs_;
  nextMs_ = nextMs_ >= kReconnectPauseMaxMs / 2 ? kReconnectPauseMaxMs : nextMs_ * 2;
  return pause;
}

StreamLink::StreamLink(StreamQueue& queue, StreamConnector& connector, StreamLinkEvents& events)
    : queue_(queue), connector_(connector), events_(events) {}

void StreamLink::lose(const std::string& reason) {
  connection_.reset();
  if (down_) return;
  down_ = true;
  events_.receiverLost(reason);
}

int StreamLink::step(std::int64_t nowMs) {
  if (!connection_) {
    if (!attemptDue_ && nowMs < nextAttemptMs_) return static_cast<int>(nextAttemptMs_ - nowMs);
    std::string error;
    connection_ = connector_.connect(&error);
    if (!connection_) {
      lose(error.empty() ? "the connection failed" : error);
      attemptDue_ = false;
      const int pause = pause_.next();
      nextAttemptMs_ = nowMs + pause;
      return pause;
    }
    pause_.reset();
    if (down_) {
      down_ = false;
      events_.receiverBack(queue_.size(), queue_.takeDropped());
    }
  }

  std::string frame;
  if (!queue_.take(&frame)) return kIdle;
  // A receiver that has gone away is noticed before the frame is written:
  // written into a connection the peer has closed it would be lost.
  std::string error;
  if (connection_->peerClosed()) {
    error = "the receiver closed the connection";
  } else if (connection_->sendAll(frame.data(), frame.size(), kStreamSendTimeoutMs, &error)) {
    return 0;
  } else if (error.empty()) {
    error = "sending failed";
  }
  queue_.putBack(std::move(frame));
  lose(error);
  // The first attempt after a broken connection is made at once.
  attemptDue_ = true;
  return 0;
}

StreamSender::StreamSender(std::size_t capacity, StreamConnector& connector, StreamLinkEvents& events,
                           platform::Clock& clock)
    : queue_(capacity), link_(queue_, connector, events), clock_(clock) {}

StreamSender::~StreamSender() { stop(0); }

void StreamSender::start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { run(); });
}

void StreamSender::stop(int flushMs) {
  if (!thread_.joinable()) return;
  flushUntilMs_ = clock_.monotonicMs() + (flushMs > 0 ? flushMs : 0);
  queue_.stop();
  thread_.join();
}

void StreamSender::run() {
  for (;;) {
    const bool stopping = queue_.stopped();
    // At the stop what waits may still go out while the time given lasts,
    // unless the receiver is away: no further attempt to reach it is made.
    if (stopping && (link_.down() || queue_.size() == 0 || clock_.monotonicMs() >= flushUntilMs_)) return;
    const int wait = link_.step(clock_.monotonicMs());
    if (wait == 0) continue;
    if (stopping) return;
    queue_.wait(wait, wait == StreamLink::kIdle);
  }
}

}  // namespace agent
