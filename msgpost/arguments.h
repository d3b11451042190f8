// The msgpost command line: host[:port] message [severity [facility]],
// or one "-v" / "/v" argument for the banner.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace msgpost {

constexpr int kDefaultPort = 514;
constexpr int kDefaultSeverity = 7;  // debug
constexpr int kDefaultFacility = 1;  // user

enum class Command {
  Usage,        // no argument, or one that is not "-v"
  Banner,       // one argument beginning with "-v" or "/v"
  WrongNumber,  // five or more arguments
  Send,         // host and message, with or without severity and facility
};

struct Arguments {
  Command command = Command::Usage;
  std::string hostArgument;  // the first argument as given
  std::string host;          // the first argument cut at its first colon
  int port = kDefaultPort;   // the text after the colon, by atoi rules
  std::string message;
  int severity = kDefaultSeverity;
  int facility = kDefaultFacility;
};

// args: the arguments after the program name.
Arguments decodeArguments(const std::vector<std::string>& args);

// A message beginning with "-s" in either case ("-stdin", "-Status")
// selects standard-input mode.
bool selectsStandardInput(const std::string& message);

}  // namespace msgpost
