// Standard-input mode: every line of the input leaves as one datagram
// "<PRI>line" (no zero byte), paced, retried with a linear back-off, and
// skipped after its retries; more than 10 skipped lines end the run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "msgpost/transport.h"
#include "platform/clock.h"
#include "platform/net.h"

namespace msgpost {

constexpr std::size_t kMaxLineChars = 4998;      // the rest of a line is read and dropped
constexpr std::size_t kMaxLineDatagram = 1024;   // the formatted line is cut to this
constexpr int kMaxBypassed = 10;                 // one more ends the run
constexpr int kLinePauseMs = 10;                 // after every line, sent or not

struct StandardInputSettings {
  int priority = 15;
  int pauseMs = 10;
  int retries = 5;
  platform::Endpoint to;
  std::string destination;  // dotted text, for the start line
};

// "<PRI>" and the line without its leading blanks, tabs, vertical tabs and
// form feeds, cut to kMaxLineDatagram characters.
std::string formatLine(int priority, const std::string& line);

// Runs to the end of the input (a last line without a line feed is not
// sent) or to the 11th skipped line. Returns the exit status, 0.
int sendStandardInput(std::FILE* in, const StandardInputSettings& settings, Transport& transport,
                      platform::Clock& clock, Console& console);

}  // namespace msgpost
