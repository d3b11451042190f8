// The exit notice of the fatal-error path: msgpost, started beside the
// program with an argument vector (never through a command interpreter, so
// no configured text can become a command), sends one datagram to port 514
// of the destination.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tsend {

// Double quotes are replaced within this many characters of the text.
constexpr std::size_t kExitNoticeTextMax = 4998;
// msgpost's facility 5, "internal".
constexpr int kExitNoticeFacility = 5;

// { sender, destination, "Vormetta <base>: <text> - Program exited.", severity, "5" },
// with the text's double quotes made single quotes, as the notice has
// always carried them.
std::vector<std::string> exitNoticeArguments(const std::string& sender, const std::string& destination,
                                             const std::string& baseName, const std::string& text, int severity);

// Starts the program of argv[0] and waits for its end.
using ProgramRunner = std::function<void(const std::vector<std::string>& argv)>;
void runAndWait(const std::vector<std::string>& argv);

}  // namespace tsend
