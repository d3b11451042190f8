// A MessageSink that keeps what it is given, for the tests of the agent,
// its sources and its service frame.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "agent/output/message_sink.h"

namespace testsupport {

struct SentMessage {
  std::string facility;
  std::string severity;
  std::string text;
  bool operator==(const SentMessage& o) const {
    return facility == o.facility && severity == o.severity && text == o.text;
  }
};

inline std::ostream& operator<<(std::ostream& os, const SentMessage& m) {
  return os << "{" << m.facility << ", " << m.severity << ", '" << m.text << "'}";
}

class RecordingSink : public agent::MessageSink {
 public:
  void send(const std::string& facility, const std::string& severity, const std::string& text) override {
    sent.push_back({facility, severity, text});
  }
  void programLog(const std::string& text) override { logged.push_back(text); }
  void errorReport(const std::string& text) override { errors.push_back(text); }

  // The texts sent so far.
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    for (const SentMessage& m : sent) t.push_back(m.text);
    return t;
  }
  // The texts sent so far, and forget them.
  std::vector<std::string> takeTexts() {
    std::vector<std::string> t;
    for (const SentMessage& m : sent) t.push_back(m.text);
    sent.clear();
    return t;
  }

  std::vector<SentMessage> sent;
  std::vector<std::string> logged;
  std::vector<std::string> errors;
};

}  // namespace testsupport
