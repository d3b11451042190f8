// Stand-ins for the agent tests: a console and a message sink that record
// what they are given.
#pragma once

#include <string>
#include <vector>

#include "agent/console.h"
#include "recording_sink.h"

namespace agenttest {

class RecordingConsole : public agent::Console {
 public:
  void print(const std::string& text) override { text_ += text; }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

using testsupport::RecordingSink;
using testsupport::SentMessage;

}  // namespace agenttest
