// A scripted client for the protocol tests: every receive takes bytes from
// the current chunk only, so a test decides how the bytes arrive; after the
// last chunk the connection has ended (closed, or silent past the time-out,
// which the protocol cannot tell apart).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "agent/remote/remote_protocol.h"

namespace testsupport {

class FakeClient : public agent::ClientConnection {
 public:
  explicit FakeClient(std::vector<std::string> chunks) : chunks_(std::move(chunks)) {}
  int receive(char* buffer, std::size_t n) override {
    ++reads;
    while (index_ < chunks_.size() && offset_ == chunks_[index_].size()) {
      ++index_;
      offset_ = 0;
    }
    if (closed || index_ == chunks_.size()) return 0;
    std::size_t take = std::min(n, chunks_[index_].size() - offset_);
    std::memcpy(buffer, chunks_[index_].data() + offset_, take);
    offset_ += take;
    return static_cast<int>(take);
  }
  int send(const char* data, std::size_t n) override {
    ++sendAttempts;
    if (closed) return -1;
    // A client that has stopped reading: the send times out.
    if (failSendsAfter >= 0 && static_cast<int>(sends.size()) >= failSendsAfter) return -1;
    sends.emplace_back(data, n);
    return static_cast<int>(n);
  }
  void close() override { closed = true; }

  // Everything sent, in one piece.
  std::string sent() const {
    std::string all;
    for (const std::string& s : sends) all += s;
    return all;
  }

  std::vector<std::string> sends;
  int sendAttempts = 0;
  int failSendsAfter = -1;  // >= 0: sends after that many fail
  bool closed = false;
  int reads = 0;

 private:
  std::vector<std::string> chunks_;
  std::size_t index_ = 0;
  std::size_t offset_ = 0;
};

}  // namespace testsupport
