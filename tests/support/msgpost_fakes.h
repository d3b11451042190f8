// Test doubles for msgpost's core: a transport that records datagrams and
// can be told to fail or send short, and a console that keeps the text.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "msgpost/transport.h"
#include "recording_console.h"

namespace msgposttest {

class FakeTransport : public msgpost::Transport {
 public:
  bool open() override {
    opened = openSucceeds;
    return openSucceeds;
  }
  // Each send takes the next scripted result (-1 fails with error 10065,
  // another number is a short count); with none left the send succeeds.
  int sendTo(const platform::Endpoint& to, const std::string& datagram) override {
    attempts.push_back(datagram);
    destinations.push_back(to);
    int result = static_cast<int>(datagram.size());
    if (failAll) {
      result = -1;
    } else if (!script.empty()) {
      result = script.front();
      script.pop_front();
    }
    error_ = result < 0 ? 10065 : 0;
    if (result == static_cast<int>(datagram.size())) sent.push_back(datagram);
    return result;
  }
  int lastError() override { return error_; }
  void close() override { closed = true; }

  bool openSucceeds = true;
  bool failAll = false;
  std::deque<int> script;
  bool opened = false;
  bool closed = false;
  std::vector<std::string> attempts;
  std::vector<std::string> sent;
  std::vector<platform::Endpoint> destinations;

 private:
  int error_ = 0;
};


}  // namespace msgposttest
