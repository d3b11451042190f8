#include "msgpost/single_message.h"

#include <cstdio>

#include "common/scramble.h"

namespace msgpost {

std::string formatMessage(int priority, const std::string& text) {
  return "<" + std::to_string(priority) + ">" + text;
}

std::size_t maxMessageLength(int priority, bool scramble) {
  std::size_t room = kMessageBufferSize - 1 - (scramble ? kScrambleOverhead : 0);
  return room - formatMessage(priority, std::string()).size();
}

int sendSingleMessage(const std::string& message, int priority, bool scramble, const platform::Endpoint& to,
                      Transport& transport, platform::Clock& clock, Console& console) {
  // A message that does not fit is refused whole rather than sent cut.
  const std::size_t limit = maxMessageLength(priority, scramble);
  if (message.size() > limit) {
    transport.close();
    console.print("ERROR: Message too long (" + std::to_string(message.size()) + " characters, at most " +
                  std::to_string(limit) + ").\n");
    return 1;
  }
  std::string text = formatMessage(priority, message);
  // The scrambled form may hold zero bytes; all of it is sent, so that a
  // zero byte inside does not cut the datagram short.
  if (scramble) text = common::scrambleText(text, clock);
  std::string datagram = text;
  datagram.push_back('\0');
  int sent = transport.sendTo(to, datagram);
  transport.close();
  if (sent != static_cast<int>(datagram.size())) {
    char line[64];
    std::snprintf(line, sizeof line, "ERROR: Cannot send message. Status: %x\n", static_cast<unsigned>(sent));
    console.print(line);
  }
  return 1;
}

}  // namespace msgpost
