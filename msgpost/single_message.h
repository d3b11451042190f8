// Single-message mode: one datagram "<PRI>message" with its terminating
// zero byte, scrambled into the "data://" form when asked.
#pragma once

#include <cstddef>
#include <string>

#include "msgpost/transport.h"
#include "platform/clock.h"
#include "platform/net.h"

namespace msgpost {

// The formatted text and its scrambled form each live in a buffer of this
// size, terminating zero byte included.
constexpr std::size_t kMessageBufferSize = 2000;
// The scrambled form is this much longer than the text it holds.
constexpr std::size_t kScrambleOverhead = 19;

// "<%d>%s" with the priority and the text.
std::string formatMessage(int priority, const std::string& text);

// The longest message text that fits the buffers with this priority.
std::size_t maxMessageLength(int priority, bool scramble);

// Sends the message and closes the transport. The exit status is 1 whether
// or not the datagram went out: callers rely on that.
int sendSingleMessage(const std::string& message, int priority, bool scramble, const platform::Endpoint& to,
                      Transport& transport, platform::Clock& clock, Console& console);

}  // namespace msgpost
