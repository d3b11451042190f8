// One msgpost run from its arguments to its exit status: decoding, the
// range checks, host resolution, the settings, then single-message or
// standard-input mode.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "msgpost/settings.h"
#include "msgpost/transport.h"
#include "platform/clock.h"

namespace msgpost {

// The destination text lives in a 20-byte field: a longer host argument
// is refused rather than cut.
constexpr std::size_t kMaxHostArgument = 19;

constexpr int kMaxSeverity = 7;
constexpr int kMaxFacility = 25;  // 24 and 25 are taken, though the usage lists 0 to 23
constexpr int kMaxPort = 65535;

// args: the arguments after the program name; in: standard input.
int runMsgpost(const std::vector<std::string>& args, const Environment& env, std::FILE* in, Transport& transport,
               platform::Clock& clock, Console& console);

}  // namespace msgpost
