// Stand-ins for the agent tests: a console and a message sink that record
// what they are given.
#pragma once

#include <string>
#include <vector>

#include "agent/console.h"
#include "agent/message_sink.h"

namespace agenttest {

class RecordingConsole : public agent::Console {
 public:
  void print(const std::string& text) override { text_ += text; }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

struct SentMessage {
  std::string facility;
  std::string severity;
  std::string text;
};

class RecordingSink : public agent::MessageSink {
 public:
  void send(const std::string& f, const std::string& s, const std::string& t) override { sent.push_back({f, s, t}); }
  void programLog(const std::string& text) override { logged.push_back(text); }
  void errorReport(const std::string& text) override { errors.push_back(text); }
  std::vector<SentMessage> sent;
  std::vector<std::string> logged;
  std::vector<std::string> errors;
};

}  // namespace agenttest
