/*
 * One shared object, built on first use, writes text to stdout by its length and flushes after
 * each call.
 */
#include "common/console.h"

#include <cstdio>

namespace common {

namespace {

class StandardOutputConsole : public Console {
 public:
  void print(const std::string& text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
};

}  // namespace

Console& standardOutput() {
  static StandardOutputConsole console;
  return console;
}

}  // namespace common
