// The agent configuration reader over any file, then the block lookups and
// the keyword rules over what it read. Properties: the field limits hold
// for every directive, the destination is always a dotted quad, and every
// facility and severity the rules choose is one of the names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/config/config.h"
#include "agent/config/config_reader.h"
#include "agent/eventlog/selection.h"
#include "common/dotted.h"
#include "common/names.h"
#include "fuzz_support.h"

using fuzzsupport::printable;

// Runs one fuzz input through the agent's configuration path. The first pieces of the input become
// the check mode, the event type and the message text, and the rest is written out as the
// configuration file. That file is read into one config, whose settings are checked before its
// directives are walked: EventLog entries go through the default lookups and the record selection,
// LogFile entries through the rules by position. The reader and the rules report into the same
// sink.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  const bool checkMode = input.flag();
  const int eventType = input.byte();
  const std::string text = input.line();
  fuzzsupport::writeFile("QX-sysmsg.cnf", input.rest());

  agent::AgentConfig config;
  config.settings.checkMode = checkMode;
  fuzzsupport::RecordingSink sink;
  fuzzsupport::RecordingConsole console;
  agent::ConfigReadResult result = agent::readConfiguration("QX-sysmsg.cnf", &config, sink, console);
  FUZZ_PROPERTY(result != agent::ConfigReadResult::CannotOpen, "the file was written just now");
  // The comparison binds both ways: Stopped with an empty sink fails, and so does any other result
  // that left an error there.
  FUZZ_PROPERTY((result == agent::ConfigReadResult::Stopped) == !sink.errors.empty(),
                "a stop comes with exactly its error report");

  // These checks run whatever the result was, so the limits must also hold for a configuration
  // whose reading stopped early.
  const agent::AgentSettings& s = config.settings;
  FUZZ_PROPERTY(common::isStrictDottedQuad(s.destinationAddress), printable(s.destinationAddress));
  FUZZ_PROPERTY(s.listenPort >= 0 && s.listenPort <= 65535, std::to_string(s.listenPort));
  FUZZ_PROPERTY(s.listenAuthMode >= 0 && s.listenAuthMode <= 3, std::to_string(s.listenAuthMode));
  FUZZ_PROPERTY(s.listenPassKey.size() <= agent::kPassKeyMax, printable(s.listenPassKey));
  FUZZ_PROPERTY(s.messagePrefix.size() <= agent::kMessagePrefixMax, printable(s.messagePrefix));
  // Zero is refused here, although a listen port of 0 passes above.
  FUZZ_PROPERTY(s.listenReadTimeoutSecs >= 1 && s.listenReadTimeoutSecs <= agent::kListenReadTimeoutMaxSecs,
                std::to_string(s.listenReadTimeoutSecs));

  for (std::size_t i = 0; i < config.directives.size(); ++i) {
    const agent::Directive& d = config.directives[i];
    FUZZ_PROPERTY(!d.name.empty() && d.name.size() <= agent::kDirectiveNameMax, printable(d.name));
    FUZZ_PROPERTY(d.value.size() <= agent::kDirectiveValueMax, printable(d.value));
    if (agent::isDirective(d, "EventLog")) {
      std::string facility = config.eventLogDefaultFacility(d.value);
      std::string severity = config.eventLogDefaultSeverity(d.value);
      config.eventLogEncoding(d.value);
      std::string chosenFacility;
      std::string chosenSeverity;
      if (agent::selectForEventRecord(config, d.value, eventType, facility, severity, text, &chosenFacility,
                                      &chosenSeverity)) {
        // An empty severity is not excused here, while an empty facility is.
        FUZZ_PROPERTY(common::isValidSeverity(chosenSeverity), printable(chosenSeverity));
        FUZZ_PROPERTY(chosenFacility.empty() || common::isValidFacility(chosenFacility), printable(chosenFacility));
      }
    } else if (agent::isDirective(d, "LogFile")) {
      agent::RuleChoice choice;
      FUZZ_PROPERTY(agent::applyLogFileRules(config, i, text, sink, &choice), "a LogFile entry is a LogFile entry");
      FUZZ_PROPERTY(choice.facility.empty() || common::isValidFacility(choice.facility), printable(choice.facility));
      FUZZ_PROPERTY(choice.severity.empty() || common::isValidSeverity(choice.severity), printable(choice.severity));
      // A rule may leave the severity empty; "auto" then stands in, and applyKeywordSeverity must
      // leave a valid name in its place.
      std::string severity = choice.severity.empty() ? "auto" : choice.severity;
      agent::applyKeywordSeverity(text, &severity);
      FUZZ_PROPERTY(common::isValidSeverity(severity), printable(severity));
    }
  }
  // An index that is no LogFile entry is refused with the corrupt-data report.
  agent::RuleChoice none;
  // Earlier calls may already have reported errors, so only the growth counts: 2 before must
  // become 3.
  std::size_t errors = sink.errors.size();
  // With an empty list this index is 0, so the refusal is tested there too.
  FUZZ_PROPERTY(!agent::applyLogFileRules(config, config.directives.size(), text, sink, &none),
                "an index past the list");
  FUZZ_PROPERTY(sink.errors.size() == errors + 1, "the corrupt-data report");
  return 0;
}
