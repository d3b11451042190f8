/*
 * Turns the text values of a configuration list into a TsendSettings and names the first one that
 * cannot be used. The two evaluate functions have no error result: text they do not recognise
 * becomes severity 7 or a flag that is off. Only the ports, the key and the destination can make
 * readSettings return a failure text.
 */
#include "tsend/settings.h"

#include <cstring>

#include "common/names.h"
#include "common/text.h"
#include "platform/net.h"

namespace tsend {

int evaluateErrorSeverity(const std::string& value) {
  // strcmp's byte order: not below "0" and below "8" is exactly "begins
  // with a digit 0 to 7".
  if (std::strcmp(value.c_str(), "0") >= 0 && std::strcmp(value.c_str(), "8") < 0) return common::toInt(value);
  // "disabled" contains none of the abbreviations below, so without this test it would end as 7
  // instead of -1.
  if (common::isDisabledSeverity(value)) return -1;
  static const char* const kAbbreviations[] = {"eme", "ale", "cri", "err", "war", "not", "inf", "deb"};
  std::string folded;
  for (char c : value) folded += common::foldCase(c);
  // Table order decides, not the position in the text: "info, err" gives 3, because "err" is tried
  // before "inf".
  for (int severity = 0; severity < 8; ++severity) {
    if (folded.find(kAbbreviations[severity]) != std::string::npos) return severity;
  }
  return 7;
}

bool evaluateFlag(const std::string& value) {
  if (value.empty()) return false;
  const char c = common::foldCase(value[0]);
  return c == 't' || c == 'e';
}

namespace {

bool validPort(int port) { return port >= 1 && port <= 65534; }

}  // namespace

std::string readSettings(const ConfigList& list, TsendSettings* s) {
  // Every value is stored before the first check, because the caller's fatal path uses the
  // severity and destination even when a port is refused.
  s->syslogListenPort = common::toInt(list.get("SyslogListenPort"));
  s->trapListenPort = common::toInt(list.get("TrapListenPort"));
  s->destinationPort = common::toInt(list.get("DestinationPort"));
  s->errorSeverity = evaluateErrorSeverity(list.get("ErrorSeverity"));
  s->matchAddress = list.get("MatchAddress").substr(0, kMatchAddressMax);
  if (s->matchAddress.empty()) s->matchAddress = "*";
  s->destinationAddress = list.get("DestinationAddress");
  s->encryptKey = list.get("EncryptKey");
  s->logLocal = evaluateFlag(list.get("LogLocal"));
  s->bufferData = evaluateFlag(list.get("BufferData"));

  if (!validPort(s->syslogListenPort)) return "Invalid value for \"SyslogListenPort\" in configuration file.";
  if (!validPort(s->trapListenPort)) return "Invalid value for \"TrapListenPort\" in configuration file.";
  if (!validPort(s->destinationPort)) return "Invalid value for \"DestinationPort\" in configuration file.";
  if (s->encryptKey.empty()) return "Invalid value for \"EncryptKey\" in configuration file.";
  // Filled only to prove that the text parses; the settings keep the text itself.
  std::uint32_t address = 0;
  // inetAddr also refuses 255.255.255.255, which inet_addr cannot tell
  // from its error value.
  if (!platform::inetAddr(s->destinationAddress, &address) || s->destinationAddress == "0.0.0.0") {
    return "Invalid value for \"DestinationAddress\" in configuration file.";
  }
  return std::string();
}

}  // namespace tsend
