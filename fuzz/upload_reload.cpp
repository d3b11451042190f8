// A "put " upload through the remote administration port followed by the
// configuration reload. The upload is the input's text as it stands, or one
// composed from directive lines. Property: whatever the uploaded text, what the
// agent's reader then takes for the destination and listen directives is
// the agent's own values (ListenPort: its own or the uploaded 55514), so no
// upload cuts the agent off from its receiver or opens its port wider.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/config/config.h"
#include "agent/config/config_reader.h"
#include "agent/remote/config_writer.h"
#include "agent/remote/remote_protocol.h"
#include "agent/remote/upload_check.h"
#include "fuzz_support.h"

using fuzzsupport::printable;

namespace {

const char* const kAgentAddresses[] = {"192.0.2.1", "198.51.100.7", "10.1.2.3", "203.0.113.254"};

// The agent's pass key: printable characters without blanks, as its
// reader leaves a value after cutting it to 79 characters.
std::string passKeyFrom(const std::string& raw) {
  std::string key;
  for (char c : raw) {
    if (c > ' ' && c < 0x7f && key.size() < agent::kPassKeyMax) key += c;
  }
  return key;
}

// The directives an upload is made of in the composed form: the five the
// writer rewrites and some that make the reader stop or change its rules.
const char* const kNames[] = {"DestinationAddress", "DestinationPort", "ListenPort",      "ListenAuthMode",
                              "ListenPassKey",      "DefaultSeverity", "DefaultFacility", "EventLog",
                              "LogFile",            "Unicode",         "MessagePrefix",   "#"};
const char* const kLeads[] = {"", " ", "\t", " \t "};

// An upload composed line by line from the input: a directive, white space
// before it, a value, and in some lines a long value before it so that the
// directive starts right after the reader's 254-character cut.
std::string composedUpload(fuzzsupport::Input& input) {
  std::string text;
  for (int n = 0; !input.empty() && n < 32; ++n) {
    const std::uint8_t op = input.byte();
    std::string line = std::string(kLeads[(op >> 4) & 3]) + kNames[op % 12] + " " + input.line();
    if (op & 0x40) line = "MessagePrefix " + std::string(255, 'x') + line;
    text += line + "\n";
  }
  return text;
}

std::string settingsText(const agent::AgentSettings& s) {
  return "DestinationAddress " + s.destinationAddress + "\nDestinationPort " + std::to_string(s.destinationPort) +
         "\nListenPort " + std::to_string(s.listenPort) + "\nListenAuthMode " + std::to_string(s.listenAuthMode) +
         "\nListenPassKey " + s.listenPassKey + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::clearWorkFolder();
  fuzzsupport::Input input(data, size);

  // The running agent: read from its own file, as at a start.
  agent::AgentConfig running;
  running.settings.unicode = input.flag();
  running.settings.destinationAddress = kAgentAddresses[input.byte() % 4];
  running.settings.destinationPort = 1 + input.u16() % 65535;
  running.settings.listenPort = 1 + input.u16() % 65534;
  // Modes 1 to 3: the upload comes from loopback with the pass key, so it
  // is let in, and a mode 0 that the reader took from it would show.
  running.settings.listenAuthMode = 1 + input.byte() % 3;
  running.settings.listenPassKey = passKeyFrom(input.line());
  const agent::AgentSettings agentValues = running.settings;
  const agent::AgentConfig before = running;
  const std::string upload = input.flag() ? composedUpload(input) : input.rest();
  fuzzsupport::writeFile("QX-sysmsg.cnf", settingsText(agentValues));

  fuzzsupport::RecordingSink sink;
  fuzzsupport::RecordingConsole console;
  fuzzsupport::FakeClock clock;
  agent::RemoteHooks hooks;
  hooks.reloadConfiguration = [&] {
    running.directives.clear();
    agent::readConfiguration("QX-sysmsg.cnf", &running, sink, console);
  };
  agent::RemoteAdministration admin(running, sink, clock, agent::RemoteFiles(), hooks);
  admin.setOwnAddress("192.0.2.1");
  fuzzsupport::ScriptedClient client("put " + agentValues.listenPassKey + "\n" + agent::encodeLengthField(static_cast<std::int32_t>(upload.size())) +
                                         upload,
                                     {});
  admin.serve(client, "127.0.0.1");

  // The configuration file the agent now holds, read as its next start or
  // reload reads it (over the settings it has).
  agent::AgentConfig after;
  after.settings = agentValues;
  agent::readConfiguration("QX-sysmsg.cnf", &after, sink, console);
  const agent::AgentSettings& s = after.settings;
  const std::string detail = "upload '" + printable(upload) + "'\nfile '" +
                             printable(fuzzsupport::readFile("QX-sysmsg.cnf")) + "'";
  FUZZ_PROPERTY(s.destinationAddress == agentValues.destinationAddress, s.destinationAddress + "\n" + detail);
  FUZZ_PROPERTY(s.destinationPort == agentValues.destinationPort, std::to_string(s.destinationPort) + "\n" + detail);
  FUZZ_PROPERTY(s.listenPort == agentValues.listenPort || s.listenPort == agent::kUploadedListenPort,
                std::to_string(s.listenPort) + "\n" + detail);
  FUZZ_PROPERTY(s.listenAuthMode == agentValues.listenAuthMode, std::to_string(s.listenAuthMode) + "\n" + detail);
  FUZZ_PROPERTY(s.listenPassKey == agentValues.listenPassKey, printable(s.listenPassKey) + "\n" + detail);

  // The same promise as the writer's own check states it, over the body as
  // the agent's byte filter stores it.
  std::string stored;
  for (char c : upload) {
    if (agent::keepUploadedByte(static_cast<unsigned char>(c), agentValues.unicode)) stored += c;
  }
  const std::string violation = agent::protectedDirectivesViolation(stored, before);
  FUZZ_PROPERTY(violation.empty(), violation + "\n" + detail);
  return 0;
}
