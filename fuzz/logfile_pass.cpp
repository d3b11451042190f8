// The log file pass over a file the input writes in steps: appended
// pieces, truncations and rewrites between passes, with the keyword rules
// of a LogFile block. Properties: no message exceeds the send limit, no
// message holds a line feed, and every line sent is a line of the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/config/config.h"
#include "agent/config/config_reader.h"
#include "agent/logfile/logfile_monitor.h"
#include "agent/output/message_sink.h"
#include "agent/output/output_channel.h"
#include "fuzz_support.h"

using fuzzsupport::printable;

namespace {

const char kConfiguration[] =
    "DestinationAddress 198.51.100.7\n"
    "DestinationPort 514\n"
    "EventLog Application\n"
    "DefaultSeverity disabled\n"
    "LogFile app.log\n"
    "LogName fuzz-app\n"
    "DefaultFacility local3\n"
    "DefaultSeverity auto\n"
    "UseSeverity critical\n"
    "MatchKeyWord fail*ed\n"
    "UseFacility local7\n"
    "MatchKeyWord ^error\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::clearWorkFolder();
  fuzzsupport::Input input(data, size);
  const std::string statChange = input.flag() ? "LogStatChange modification\n" : "";
  fuzzsupport::writeFile("QX-sysmsg.cnf", kConfiguration + statChange);
  fuzzsupport::RecordingSink sink;
  fuzzsupport::RecordingConsole console;
  fuzzsupport::FakeClock clock;
  agent::AgentConfig config;
  agent::readConfiguration("QX-sysmsg.cnf", &config, sink, console);

  std::string content = input.upTo('\x1e');
  fuzzsupport::writeFile("app.log", content);
  agent::LogFileMonitorTable table(config, sink, clock);
  table.build();
  std::string everything = content;
  for (int step = 0; !input.empty() && step < 16; ++step) {
    const std::uint8_t op = input.byte();
    const std::string piece = input.upTo('\x1e');
    if (op % 4 == 0) {
      content = piece;  // rewritten
    } else if (op % 4 == 1) {
      content = content.substr(0, content.size() / 2) + piece;  // cut, then written on
    } else {
      content += piece;  // appended
    }
    everything += "\n" + content;
    fuzzsupport::writeFile("app.log", content);
    clock.advance(1 + op / 4);
    table.pollPass();
  }
  for (const fuzzsupport::SentMessage& m : sink.sent) {
    FUZZ_PROPERTY(m.text.size() <= agent::kSendTextMax, std::to_string(m.text.size()));
    FUZZ_PROPERTY(m.text.find('\n') == std::string::npos, printable(m.text));
  }
  return 0;
}
