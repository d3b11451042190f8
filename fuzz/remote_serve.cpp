// The remote administration serve loop over a scripted connection: the
// address and pass key checks, the request line (plain or scrambled), the
// length fields, upload bodies, the dump's clock line, and clients that
// close or stop reading at any point. Properties: the request line is the
// script's bytes up to the first line feed or zero byte, cut to 1022; and
// every reply is empty, the upload answer "OK", or a length field followed
// by exactly that many bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "agent/config/config.h"
#include "agent/config/config_reader.h"
#include "agent/logfile/logfile_monitor.h"
#include "agent/remote/message_dump.h"
#include "agent/remote/remote_protocol.h"
#include "common/key_file.h"
#include "common/scramble.h"
#include "fuzz_support.h"

using fuzzsupport::printable;

namespace {

const char* const kPeers[] = {"127.0.0.1", "192.0.2.1", "198.51.100.7", "10.9.9.9"};

const char kConfiguration[] =
    "DestinationAddress 198.51.100.7\n"
    "DestinationPort 514\n"
    "ListenPort 5514\n"
    "ListenPassKey Secret Key\n"
    "EventLog Application\n"
    "DefaultSeverity disabled\n"
    "LogFile app.log\n"
    "LogName fuzz-app\n"
    "DefaultFacility local3\n"
    "DefaultSeverity info\n";

const char kLogLines[] =
    "2011/03/13 07:00:01 first line\n"
    "Mar 13 07:05:00 host second line\n"
    "no stamp here\n"
    " a continuation\n"
    "[13/Mar/2011:07:06:00 +0000] third\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::clearWorkFolder();
  fuzzsupport::Input input(data, size);
  const std::uint8_t modeByte = input.byte();
  const int mode = modeByte % 4;
  const std::string peer = kPeers[input.byte() % 4];
  std::vector<std::size_t> pieces{input.byte(), input.byte(), input.byte()};
  const std::uint8_t failAt = input.byte();
  const std::size_t sendFailsAt = failAt == 0xff ? SIZE_MAX : failAt;
  std::string script = input.rest();
  fuzzsupport::FakeClock clock;
  if (modeByte & 0x80) {
    // The request line scrambled, as the operator's client sends it with -s.
    const std::size_t end = std::min(script.find('\n'), script.size());
    script = common::scrambleText(script.substr(0, end), clock) + script.substr(end);
  }

  {
    fuzzsupport::ScriptedClient lineClient(script, pieces);
    const std::string line = agent::readRequestLine(lineClient);
    const std::string expected = script.substr(0, script.find_first_of(std::string("\n\0", 2)))
                                     .substr(0, agent::kRequestLineMax);
    FUZZ_PROPERTY(line == expected, "read '" + printable(line) + "' from '" + printable(script) + "'");
  }

  fuzzsupport::writeFile("QX-sysmsg.cnf", kConfiguration);
  fuzzsupport::writeFile("app.log", kLogLines);
  fuzzsupport::RecordingSink sink;
  fuzzsupport::RecordingConsole console;
  agent::AgentConfig config;
  agent::readConfiguration("QX-sysmsg.cnf", &config, sink, console);
  config.settings.listenAuthMode = mode;

  agent::LogFileMonitorTable logFiles(config, sink, clock);
  logFiles.build();
  agent::MessageDump dump(config, sink, clock, nullptr, &logFiles);
  agent::RemoteHooks hooks;
  hooks.reloadConfiguration = [&] {
    config.directives.clear();
    agent::readConfiguration("QX-sysmsg.cnf", &config, sink, console);
    logFiles.build();
  };
  hooks.loadKey = [&] { common::loadKeyFile("QX-sysmsg.key"); };
  hooks.collectDump = [&](long offset, const std::string& agentTime, const std::string& resultFile) {
    dump.collect(offset, agentTime, resultFile, "192.0.2.1");
  };
  agent::RemoteAdministration admin(config, sink, clock, agent::RemoteFiles(), hooks);
  admin.setOwnAddress("192.0.2.1");
  fuzzsupport::ScriptedClient client(script, pieces, sendFailsAt);
  admin.serve(client, peer);

  if (sendFailsAt == SIZE_MAX) {
    const std::string& reply = client.sent;
    bool wellFormed = reply.empty() || reply == std::string("OK", 3);
    if (!wellFormed && reply.size() >= 4) {
      std::int32_t announced = agent::decodeLengthField(reply.data());
      wellFormed = announced >= 0 && static_cast<std::size_t>(announced) == reply.size() - 4;
    }
    FUZZ_PROPERTY(wellFormed, "reply '" + printable(reply) + "' to '" + printable(script) + "'");
  }
  // Every audit message names the peer it is about.
  for (const fuzzsupport::SentMessage& m : sink.sent) {
    FUZZ_PROPERTY(m.text.find(peer) != std::string::npos, printable(m.text));
  }
  return 0;
}
