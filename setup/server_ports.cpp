// Port checks of the server edition.
#include "setup/server_ports.h"

#include <cstdio>
#include <vector>

#include "common/text.h"
#include "platform/files.h"
#include "platform/stdio_file.h"
#include "setup/edition.h"
#include "setup/setup_startup.h"

namespace setup {

namespace {

// A port number written in decimal digits only, 1 to 65535.
bool parsePort(const std::string& text, int* port) {
  // At most five digits reach toInt, so the value cannot exceed 99999 and cannot overflow an int.
  // "65536" passes here and is refused by the range test; "080" is accepted as 80, while "+80"
  // fails at its sign.
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const int value = common::toInt(text);
  if (value < 1 || value > 65535) return false;
  *port = value;
  return true;
}

// The first two white-space separated words of a file; false when it
// cannot be opened.
bool firstTwoWords(const std::string& path, std::vector<std::string>* words) {
  platform::StdioFile f(path, "rb");
  if (!f) return false;
  std::string word;
  int c;
  // The count is tested before fgetc, so reading stops at the white space that ends the second
  // word and the rest of the file is not looked at.
  while (words->size() < 2 && (c = std::fgetc(f.get())) != EOF) {
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    if (!space) {
      word.push_back(static_cast<char>(c));
    } else if (!word.empty()) {
      words->push_back(word);
      word.clear();
    }
  }
  // A word that runs up to the end of the file has no white space to close it and is added here.
  if (words->size() < 2 && !word.empty()) words->push_back(word);
  return !std::ferror(f.get());
}

}  // namespace

// Goes from file to port to socket and returns at the first failure with its own message, so the
// text tells which stage failed.
std::string syslogPortCheck(PortProbe& ports) {
  if (!platform::fileExists(kSyslogSettingsFile)) return std::string();
  std::vector<std::string> words;
  if (!firstTwoWords(kSyslogSettingsFile, &words)) {
    return setupStartupMessage(std::string("Cannot open the \"system/syslog.cnf\" file.\n") +
                               "Verify system permissions to read files.\n" +
                               "Also, check local virus protection and firewalls.\n");
  }
  int port = 0;
  // The count must be tested first, since an empty or one-word file has no words[1]. parsePort
  // fills port only when it accepts the text.
  if (words.size() < 2 || !common::equalsNoCase(words[0], "udp_port_number") || !parsePort(words[1], &port)) {
    return setupStartupMessage(std::string("Invalid \"system/syslog.cnf\" file.\n") +
                               "Cannot determine Syslog UDP Port Number.\n" +
                               "Installation may be corrupt. Re-install if needed.\n");
  }
  switch (ports.bindUdp(port)) {
    case PortProbe::Bind::Bound:
      return std::string();
    case PortProbe::Bind::NoSocket:
      return setupStartupMessage(std::string("Cannot create Syslog UDP socket.\n") +
                                 "Verify that network services are operational.\n" +
                                 "Also, check local virus protection and firewalls.\n");
    // Leaves the switch for the message below, the one that names the port. The other two cases
    // have already returned.
    case PortProbe::Bind::InUse:
      break;
  }
  return setupStartupMessage("Cannot listen at Syslog UDP Port " + std::to_string(port) + "\n" +
                             "Check that another local copy of Vormetta is not running.\n" +
                             "Verify that no other local process is using this UDP port.\n" +
                             "Also, verify local virus protection and firewalls.\n");
}

// The text is parsed first, so the probe only gets ports from 1 to 65535. Just the outcome Refused
// accepts the port; any other outcome turns it down.
bool httpPortAccepted(PortProbe& ports, const std::string& text) {
  int port = 0;
  if (!parsePort(text, &port)) return false;
  return ports.connectLoopback(port) == PortProbe::Connect::Refused;
}

std::string proposedHttpPort(PortProbe& ports) {
  // The order is the preference: with 80 in use and 88 free the result is "88", and the later
  // ports are not probed.
  for (const char* port : {"80", "88", "888", "8888", "880", "8880", "8080"}) {
    if (httpPortAccepted(ports, port)) return port;
  }
  // Reached only after 80 itself was turned down, so this is a text to propose and not an accepted
  // port.
  return "80";
}

}  // namespace setup
