#include "msgpost/msgpost.h"

#include "common/dotted.h"
#include "msgpost/arguments.h"
#include "msgpost/single_message.h"
#include "msgpost/standard_input.h"
#include "msgpost/usage.h"
#include "platform/net.h"

namespace msgpost {

namespace {

// The host text as an IPv4 address. Text that inet_addr takes must also be
// a strict dotted quad ("127.1" is refused); anything else is looked up.
// On failure the error line is printed and false returned.
bool resolveHost(const std::string& host, std::uint32_t* address, std::string* dotted, Console& console) {
  switch (common::resolveHost(host, address, dotted)) {
    case common::HostResolution::Resolved:
      return true;
    case common::HostResolution::InvalidAddress:
      console.print("ERROR: Invalid IP address '" + host + "'\n");
      return false;
    case common::HostResolution::UnknownHost:
      console.print("ERROR: Unknown host '" + host + "'\n");
      return false;
  }
  return false;
}

}  // namespace

int runMsgpost(const std::vector<std::string>& args, const Environment& env, std::FILE* in, Transport& transport,
               platform::Clock& clock, Console& console) {
  Arguments a = decodeArguments(args);
  switch (a.command) {
    case Command::Usage:
      console.print(usageText());
      return 1;
    case Command::Banner:
      console.print(bannerText());
      return 0;
    case Command::WrongNumber:
      console.print("ERROR: Wrong number of parameters.\n");
      console.print(usageText());
      return 1;
    case Command::Send:
      break;
  }
  if (a.hostArgument.size() > kMaxHostArgument) {
    console.print("ERROR: Host argument too long (more than " + std::to_string(kMaxHostArgument) +
                  " characters).\n");
    return 1;
  }

  // The outcome is not examined: without a socket library the socket
  // cannot be made, and that is reported below.
  platform::netStartup();

  if (a.severity < 0 || a.severity > kMaxSeverity) {
    console.print("ERROR: Priority (argument 3) out of range (0-7)\n");
    return 1;
  }
  if (a.facility < 0 || a.facility > kMaxFacility) {
    console.print("ERROR: Facility (argument 4) out of range (0-25)\n");
    return 1;
  }
  if (a.port < 1 || a.port > kMaxPort) {
    console.print("ERROR: Specified UDP port number out of range.\n");
    return 1;
  }

  std::uint32_t address = 0;
  std::string dotted;
  if (!resolveHost(a.host, &address, &dotted, console)) return 1;

  const int pauseMs = pauseSetting(env);
  const int retries = retriesSetting(env);

  if (!transport.open()) {
    console.print("ERROR: Cannot make socket.\n");
    return 1;
  }
  const platform::Endpoint to{address, static_cast<std::uint16_t>(a.port)};
  const int priority = (a.facility << 3) | a.severity;

  if (!selectsStandardInput(a.message)) {
    return sendSingleMessage(a.message, priority, env.encrypt, to, transport, clock, console);
  }
  StandardInputSettings s;
  s.priority = priority;
  s.pauseMs = pauseMs;
  s.retries = retries;
  s.to = to;
  s.destination = dotted;
  int status = sendStandardInput(in, s, transport, clock, console);
  transport.close();
  return status;
}

}  // namespace msgpost
