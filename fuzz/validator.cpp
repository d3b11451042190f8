// The configuration tool's validator over any text. Properties: its
// rewrite is idempotent (a normalised text rewrites to itself), and every
// configuration it accepts is read by the agent whole, without an error
// and without a warning of its reading.
//
// The agent's reading is the service's (not the check run's): the check run
// also names directives out of their section and ones it does not know,
// and the validator's rules let some stand (a Unicode line anywhere,
// Pragma, MaxSizeChange in a block), which the agent then takes or passes
// over as it always does. For the same reason a file whose first block is
// a LogFile block is only held to the first property: the validator allows
// it, while the agent's reader expects an EventLog block first and names
// the facility and severity lines of such a block as out of place (it
// takes them all the same).
#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/config/config.h"
#include "agent/config/config_reader.h"
#include "common/text.h"
#include "config-tool/validator.h"
#include "fuzz_support.h"
#include "platform/net.h"

using fuzzsupport::printable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string normalised;
  configtool::Verdict verdict = configtool::validateText(text, &normalised);
  if (normalised.empty()) return 0;

  std::string again;
  configtool::Verdict second = configtool::rewriteText(normalised, &again);
  FUZZ_PROPERTY(second.accepted, "the normalised text is refused: " + second.fault + "\n'" + printable(normalised) + "'");
  FUZZ_PROPERTY(again == normalised, "'" + printable(normalised) + "' rewrote to '" + printable(again) + "'");
  if (!verdict.accepted) return 0;

  // A destination host name is looked up when the agent reads the file;
  // whether it resolves is not the validator's to know, so every name the
  // system would look up is replaced by one the table resolver knows.
  std::string readable;
  for (std::size_t at = 0; at < normalised.size();) {
    std::size_t end = normalised.find('\n', at);
    std::string line = normalised.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? normalised.size() : end + 1;
    if (common::startsWithNoCase(line, "DestinationAddress ")) {
      std::string value = line.substr(line.find_first_not_of(' ', 19));
      std::uint32_t address = 0;
      if (!platform::inetAddr(value, &address)) line = "DestinationAddress  " + std::string(fuzzsupport::kKnownHostName);
    }
    readable += line + "\n";
  }
  fuzzsupport::writeFile("QX-sysmsg.cnf", readable);
  agent::AgentConfig config;
  fuzzsupport::RecordingSink sink;
  fuzzsupport::RecordingConsole console;
  agent::ConfigReadResult result = agent::readConfiguration("QX-sysmsg.cnf", &config, sink, console);
  const std::string detail = "accepted '" + printable(normalised) + "'";
  FUZZ_PROPERTY(result == agent::ConfigReadResult::Whole,
                (sink.errors.empty() ? std::string() : sink.errors.front()) + "\n" + detail);
  bool eventLogFirst = false;
  for (const agent::Directive& d : config.directives) {
    if (agent::isDirective(d, "EventLog") || agent::isDirective(d, "LogFile")) {
      eventLogFirst = agent::isDirective(d, "EventLog");
      break;
    }
  }
  if (eventLogFirst) FUZZ_PROPERTY(console.text().empty(), printable(console.text()) + "\n" + detail);
  return 0;
}
