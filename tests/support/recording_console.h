// A console that keeps what is printed, for the tests of every console
// program and of the service run.
#pragma once

#include <functional>
#include <string>

#include "common/console.h"

namespace testsupport {

class RecordingConsole : public common::Console {
 public:
  void print(const std::string& text) override {
    text_ += text;
    if (onPrint) onPrint(text);
  }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

  // Called with every text, for tests that watch when or in which order
  // it was printed.
  std::function<void(const std::string&)> onPrint;

 private:
  std::string text_;
};

}  // namespace testsupport
