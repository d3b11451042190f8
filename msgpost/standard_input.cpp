/*
 * Turns input lines into datagrams, one at a time: each non-empty line is formatted, sent until it
 * goes out whole or its retries are spent, then followed by a pause. The transport must already be
 * open, and the caller closes it.
 */
#include "msgpost/standard_input.h"

#include "common/line_reader.h"
#include "msgpost/single_message.h"

namespace msgpost {

std::string formatLine(int priority, const std::string& line) {
  std::string::size_type start = line.find_first_not_of(" \t\v\f");
  // A line of blanks alone still gives a datagram holding just the prefix, such as "<15>".
  std::string text = formatMessage(priority, start == std::string::npos ? std::string() : line.substr(start));
  // The prefix counts towards the limit: "<15>" leaves 1020 characters of the line.
  if (text.size() > kMaxLineDatagram) text.resize(kMaxLineDatagram);
  return text;
}

int sendStandardInput(std::FILE* in, const StandardInputSettings& settings, Transport& transport,
                      platform::Clock& clock, Console& console) {
  console.print("Send to: " + settings.destination + " - Ctrl+C to exit.\n");
  common::LineRules rules;
  rules.maxChars = kMaxLineChars;
  rules.dropCarriageReturns = true;
  rules.takeUnterminatedLast = false;

  // Counts skipped lines over the whole run; a later success does not reset it.
  int bypassed = 0;
  std::string line;
  for (;;) {
    // Tested before each read, so the run ends right after the 11th skip.
    if (bypassed > kMaxBypassed) {
      console.print("TOO MANY ERRORS: Bypassing further transmissions.\n");
      return 0;
    }
    if (common::readLine(in, rules, &line) != common::LineResult::Line) return 0;
    if (line.empty()) continue;  // no datagram, no pause

    const std::string text = formatLine(settings.priority, line);
    int failed = 0;
    for (;;) {
      int sent = transport.sendTo(settings.to, text);
      // Read straight after the send, before a sleep or print can change the error code.
      int error = transport.lastError();
      if (sent == static_cast<int>(text.size())) {
        clock.sleepMs(settings.pauseMs);
        break;
      }
      ++failed;
      // With 5 retries and a 10 ms pause, waits of 10 to 50 ms separate six attempts.
      if (failed > settings.retries) {
        ++bypassed;
        console.print("ERROR: Bypassing message. (Errno: " + std::to_string(error) + ")\n");
        console.print("Message: " + text + "\n");
        break;
      }
      clock.sleepMs(failed * settings.pauseMs);
    }
    clock.sleepMs(kLinePauseMs);
  }
}

}  // namespace msgpost
