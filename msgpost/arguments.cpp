/*
 * Sorts the command line by argument count alone and fills an Arguments value. Numbers are
 * converted but not range-checked here; runMsgpost does that before it resolves the host.
 */
#include "msgpost/arguments.h"

#include "common/text.h"

namespace msgpost {

Arguments decodeArguments(const std::vector<std::string>& args) {
  Arguments a;
  if (args.empty()) return a;
  if (args.size() == 1) {
    const std::string& only = args[0];
    if (common::startsWithNoCase(only, "-v") || common::startsWithNoCase(only, "/v")) a.command = Command::Banner;
    return a;
  }
  if (args.size() >= 5) {
    a.command = Command::WrongNumber;
    return a;
  }
  a.command = Command::Send;
  a.hostArgument = args[0];
  a.host = args[0];
  std::string::size_type colon = a.host.find(':');
  if (colon != std::string::npos) {
    a.port = common::toInt(a.host.substr(colon + 1));
    a.host.resize(colon);
  }
  a.message = args[1];
  if (args.size() >= 3) a.severity = common::toInt(args[2]);
  if (args.size() >= 4) a.facility = common::toInt(args[3]);
  return a;
}

bool selectsStandardInput(const std::string& message) { return common::startsWithNoCase(message, "-s"); }

}  // namespace msgpost
