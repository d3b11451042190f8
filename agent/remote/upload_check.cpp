// The reader's check of a rewritten upload, and the upload's promise.
#include "agent/remote/upload_check.h"

#include "agent/config/config_reader.h"
#include "agent/remote/config_writer.h"
#include "common/text.h"

namespace agent {

namespace {

// The trial read reports nothing: the outcome is the upload's audit message.
class SilentSink : public MessageSink {
 public:
  void send(const std::string&, const std::string&, const std::string&) override {}
  void programLog(const std::string&) override {}
  void errorReport(const std::string&) override {}
};

class SilentConsole : public common::Console {
 public:
  void print(const std::string&) override {}
};

// Reads `text` over a copy of the running settings. False when the reader stops.
bool trialRead(const std::string& text, const AgentConfig& running, AgentSettings* read) {
  AgentConfig trial;
  trial.settings = running.settings;
  trial.settings.checkMode = false;
  SilentSink sink;
  SilentConsole console;
  bool whole = readConfigurationText(text, &trial, sink, console) == ConfigReadResult::Whole;
  *read = trial.settings;
  return whole;
}

}  // namespace

bool rewrittenUploadReadsWhole(const std::string& text, const AgentConfig& running) {
  AgentSettings read;
  return trialRead(text, running, &read);
}

std::string protectedDirectivesViolation(const std::string& upload, const AgentConfig& running) {
  const AgentSettings& own = running.settings;
  WriterValues values{own.destinationAddress, own.destinationPort, own.listenAuthMode, own.listenPassKey,
                      own.unicode};
  WriterCounts counts;
  std::string text = rewriteConfigurationText(upload, values, &counts);
  if (!counts.acceptable()) return std::string();  // refused: nothing changes
  AgentSettings read;
  if (!trialRead(text, running, &read)) return std::string();  // refused by the reader check

  std::string out;
  // Every directive line the reader takes, with the white-space set it uses.
  const struct {
    const char* name;
    std::string value;
  } expected[] = {
      {"DestinationAddress", own.destinationAddress},
      {"DestinationPort", std::to_string(own.destinationPort)},
      {"ListenPort", std::to_string(kUploadedListenPort)},
      {"ListenAuthMode", std::to_string(own.listenAuthMode)},
      {"ListenPassKey", own.listenPassKey},
  };
  bool unicode = own.unicode;
  bool namesListenPort = false;
  DirectiveReader reader(text, unicode);
  std::string name;
  std::string value;
  while (reader.next(&name, &value)) {
    for (const auto& e : expected) {
      if (!common::equalsNoCase(name, e.name)) continue;
      if (value != e.value) out += "line " + name + " " + value + "; ";
      if (common::equalsNoCase(name, "ListenPort")) namesListenPort = true;
    }
    if (common::equalsNoCase(name, "Unicode")) unicode = true;
  }
  // The settings the reload ends with (the address is checked as text
  // above: the reader resolves 127.0.0.1 to this machine's address).
  if (read.destinationPort != own.destinationPort) out += "DestinationPort " + std::to_string(read.destinationPort) + "; ";
  int listenPort = namesListenPort ? kUploadedListenPort : own.listenPort;
  if (read.listenPort != listenPort) out += "ListenPort " + std::to_string(read.listenPort) + "; ";
  if (read.listenAuthMode != own.listenAuthMode) out += "ListenAuthMode " + std::to_string(read.listenAuthMode) + "; ";
  if (read.listenPassKey != own.listenPassKey) out += "ListenPassKey " + read.listenPassKey + "; ";
  return out;
}

}  // namespace agent
