// Reading QX-sysmsg.cnf.
#include "agent/config/config_reader.h"

#include <climits>
#include <cstdint>

#include "agent/output/rate_limiter.h"
#include "common/dotted.h"
#include "common/names.h"
#include "common/text.h"
#include "platform/net.h"
#include "platform/stdio_file.h"

namespace agent {

bool DirectiveReader::isSpace(int c) const {
  return c != EOF && common::isWhiteSpace(static_cast<char>(c), unicode_);
}

bool DirectiveReader::next(std::string* name, std::string* value) {
  for (;;) {
    int c;
    do {
      c = in_.get();
    } while (isSpace(c));
    if (c == EOF) return false;

    start_ = static_cast<std::size_t>(in_.offset()) - 1;
    name->clear();
    while (c != EOF && !isSpace(c) && name->size() < kDirectiveNameMax) {
      name->push_back(static_cast<char>(c));
      c = in_.get();
    }
    // c ended the name, or is the 49th character of a longer one, which is
    // dropped; the characters after it start the value.
    if (c == EOF || c == '\n') continue;  // a name without a value is passed over

    do {
      c = in_.get();
    } while (c != '\n' && isSpace(c));
    value->clear();
    while (c != EOF && c != '\n' && value->size() < kDirectiveValueMax) {
      value->push_back(static_cast<char>(c));
      c = in_.get();
    }
    // c is the line feed, the end, or the 255th character of a longer
    // line: dropped, and what follows it is read as a new line.
    while (!value->empty() && isSpace(static_cast<unsigned char>(value->back()))) value->pop_back();
    return true;
  }
}

bool resolveDestinationAddress(const std::string& value, std::string* dotted) {
  std::uint32_t address = 0;
  if (value == "127.0.0.1") {
    // The loopback address stands for this machine: its first IPv4 address
    // is used, so that the receiver sees the machine's own address.
    *dotted = platform::ownAddress(&address) ? platform::dottedAddress(address) : value;
    return true;
  }
  // inet_addr also takes "1.2.3" and "0x7f.0.0.1": only a strict dotted
  // quad is an address here. Any other value is a host name, looked up
  // once, now.
  return common::resolveHost(value, &address, dotted) == common::HostResolution::Resolved;
}

namespace {

// Section states of the reader.
enum Section : unsigned {
  kStartOfFile = 0,
  kGlobalSettings = 1,
  kEventLogBlocks = 3,
  kLogFileBlocks = 4,
};

constexpr unsigned in(Section s) { return 1u << s; }
constexpr unsigned kAnySection = in(kStartOfFile) | in(kGlobalSettings) | in(kEventLogBlocks) | in(kLogFileBlocks);

constexpr const char* kUnexpectedSection = "found in unexpected section of config file.\n";

// The section warning of a directive: its first piece (a "%s" in it stands
// for the name as written), the states in which it is not printed, and
// whether it is printed outside check mode too. No first piece: no warning.
struct SectionWarning {
  const char* firstPiece;
  unsigned quietIn;
  bool everyMode;
};

constexpr SectionWarning warnUnless(const char* firstPiece, unsigned quietIn) { return {firstPiece, quietIn, false}; }
constexpr SectionWarning warnEveryModeUnless(const char* firstPiece, unsigned quietIn) {
  return {firstPiece, quietIn, true};
}
constexpr SectionWarning kNoWarning = {nullptr, kAnySection, false};

// What a directive's value does.
enum class Action {
  On,           // any value switches the flag on; nothing switches it off
  Flag,         // on when the value begins with "T" or "E", else off
  Number,       // decimal integer in [low, high]; outside: the error, or the nearest end
  Text,         // text, cut to `cut` characters
  Destination,  // the destination address rules; refused: the error
  Entry,        // a directive-list entry with the value as written
  BlockEntry,   // the same; an empty value is warned about in check mode
  SizeEntry,    // an entry; a value whose integer is outside [low, high] becomes `outside`
  Facility,     // an entry with the normalised facility name; "INVALID": the error
  Severity,     // an entry with the normalised severity name; "INVALID": the error
  Choice,       // one of a few words, set by `choose`; another value: the error
};

// What happens when a number lies outside its range.
enum class Outside {
  Refused,      // the error `outside` stops the reading
  Clamped,      // the nearest end of the range is taken
  ClampedTold,  // the same, and check mode says so
};

struct ValueRule {
  Action action;
  bool AgentSettings::*flag = nullptr;
  int AgentSettings::*number = nullptr;
  std::string AgentSettings::*text = nullptr;
  long long low = 0;
  long long high = 0;
  Outside whenOutside = Outside::Refused;
  std::size_t cut = std::string::npos;
  // The error text (a "%s" in it stands for the value as written), or the
  // replacement value of a size entry.
  const char* outside = nullptr;
  // A choice: sets the setting from the value; false when the value is
  // none of its words.
  bool (*choose)(AgentSettings&, const std::string&) = nullptr;
};

using S = AgentSettings;

constexpr ValueRule on(bool S::*target) { return {Action::On, target}; }
constexpr ValueRule choice(bool (*choose)(S&, const std::string&), const char* error) {
  return {Action::Choice, nullptr, nullptr, nullptr, 0, 0, Outside::Refused, std::string::npos, error, choose};
}

// Transport: udp, tcp or tls, in any letter case.
bool chooseTransport(S& s, const std::string& value) {
  if (common::equalsNoCase(value, "udp")) {
    s.transport = Transport::Udp;
  } else if (common::equalsNoCase(value, "tcp")) {
    s.transport = Transport::Tcp;
  } else if (common::equalsNoCase(value, "tls")) {
    s.transport = Transport::Tls;
  } else {
    return false;
  }
  return true;
}

// MessageFormat: 3164 or 5424.
bool chooseMessageFormat(S& s, const std::string& value) {
  if (value == "3164") {
    s.messageFormat = MessageFormat::Rfc3164;
  } else if (value == "5424") {
    s.messageFormat = MessageFormat::Rfc5424;
  } else {
    return false;
  }
  return true;
}
constexpr ValueRule flag(bool S::*target) { return {Action::Flag, target}; }
constexpr ValueRule number(int S::*target, long long low, long long high, const char* error) {
  return {Action::Number, nullptr, target, nullptr, low, high, Outside::Refused, std::string::npos, error};
}
constexpr ValueRule clamped(int S::*target, long long low, long long high, Outside how = Outside::Clamped) {
  return {Action::Number, nullptr, target, nullptr, low, high, how};
}
constexpr ValueRule text(std::string S::*target, std::size_t cut = std::string::npos) {
  return {Action::Text, nullptr, nullptr, target, 0, 0, Outside::Refused, cut};
}
constexpr ValueRule destination(std::string S::*target, const char* error) {
  return {Action::Destination, nullptr, nullptr, target, 0, 0, Outside::Refused, std::string::npos, error};
}
constexpr ValueRule kEntry = {Action::Entry};
constexpr ValueRule kBlockEntry = {Action::BlockEntry};
constexpr ValueRule sizeEntry(long long low, long long high, const char* replacement) {
  return {Action::SizeEntry, nullptr, nullptr, nullptr, low, high, Outside::Refused, std::string::npos, replacement};
}
constexpr ValueRule facilityEntry(const char* error) {
  return {Action::Facility, nullptr, nullptr, nullptr, 0, 0, Outside::Refused, std::string::npos, error};
}
constexpr ValueRule severityEntry(const char* error) {
  return {Action::Severity, nullptr, nullptr, nullptr, 0, 0, Outside::Refused, std::string::npos, error};
}

// The state a directive leaves: `to` when the state is one of `from`;
// no `from`: the state stays.
struct NewState {
  Section to;
  unsigned from;
};

constexpr NewState kSame = {kStartOfFile, 0};
constexpr NewState to(Section s, unsigned from = kAnySection) { return {s, from}; }

struct DirectiveRow {
  const char* directive;
  SectionWarning warning;
  ValueRule value;
  NewState next;
};

// The sets of states in which the section warnings stay quiet.
constexpr unsigned kInStart = in(kStartOfFile);
constexpr unsigned kInStartOrGlobal = in(kStartOfFile) | in(kGlobalSettings);
constexpr unsigned kInGlobal = in(kGlobalSettings);
constexpr unsigned kInBlocks = in(kEventLogBlocks) | in(kLogFileBlocks);

constexpr const char* kNamedWarning = "WARNING: '%s' directive ";
constexpr const char* kInvalidFacility = "Invalid facility '%s' specified in config file.";
constexpr const char* kInvalidSeverity = "Invalid severity '%s' specified in config file.";

// Every directive the reader knows, one row each: the name (compared
// without regard to case), its section warning, what its value does to
// which setting, and the state it leaves. A name found in no row is an
// unknown directive.
constexpr DirectiveRow kDirectives[] = {
    {"Unicode", warnUnless("WARNING: 'Unicode' directive ", kInStart),
     on(&S::unicode), kSame},
    {"DestinationAddress", warnUnless("WARNING: 'DestinationAddress' ", kInStart),
     destination(&S::destinationAddress, "Invalid destination address specified in config file."), kSame},
    {"DestinationPort", warnUnless("WARNING: 'DestinationPort' ", kInStart),
     number(&S::destinationPort, 1, 65535, "Invalid destination port specified in config file."), to(kGlobalSettings)},
    {"ListenAuthMode", warnUnless("WARNING: 'ListenAuthMode' ", kInStartOrGlobal),
     number(&S::listenAuthMode, 0, 3, "Invalid listen auth mode specified in config file."), to(kGlobalSettings)},
    {"ListenPassKey", warnUnless("WARNING: 'ListenPassKey' ", kInStartOrGlobal),
     text(&S::listenPassKey, kPassKeyMax), to(kGlobalSettings)},
    {"ListenPort", warnUnless("WARNING: 'ListenPort' ", kInStartOrGlobal),
     number(&S::listenPort, 0, 65535, "Invalid listen port specified in config file."), to(kGlobalSettings)},
    {"ListenReadTimeout", warnUnless("WARNING: 'ListenReadTimeout' ", kInStartOrGlobal),
     clamped(&S::listenReadTimeoutSecs, 1, kListenReadTimeoutMaxSecs), to(kGlobalSettings)},
    {"MessagePrefix", warnUnless("WARNING: 'MessagePrefix' ", kInStartOrGlobal),
     text(&S::messagePrefix, kMessagePrefixMax), kSame},
    // Where the event log monitor's reset messages send the operator for
    // help; without it they name the built-in contact.
    {"SupportContact", kNoWarning,
     text(&S::supportContact), kSame},
    {"MsgDelayMsecs", warnUnless("WARNING: 'MessageDelayMsecs' ", kInGlobal),
     clamped(&S::msgDelayMsecs, 10, 5000), kSame},
    {"MessageRate", warnUnless("WARNING: 'MessageRate' ", kInGlobal),
     clamped(&S::messageRate, 0, kMessageRateMax, Outside::ClampedTold), kSame},
    {"MarkerMessage", warnUnless("WARNING: 'MarkerMessage' ", kInStartOrGlobal),
     text(&S::markerMessage, kMarkerMessageMax), kSame},
    // 0 or less: off.
    {"MarkerMinutes", warnUnless("WARNING: 'MarkerMinutes' ", kInStartOrGlobal),
     clamped(&S::markerMinutes, 0, INT_MAX), kSame},
    {"EncryptData", warnUnless("WARNING: 'EncryptData' ", kInGlobal),
     flag(&S::encryptData), kSame},
    {"LogLocal", warnUnless("WARNING: 'LogLocal' ", kInGlobal),
     flag(&S::logLocal), kSame},
    {"KeepPosition", warnUnless("WARNING: 'KeepPosition' ", kInGlobal),
     flag(&S::keepPosition), kSame},
    // The stream transport and the message form (sending over TCP or TLS).
    {"Transport", warnUnless("WARNING: 'Transport' ", kInGlobal),
     choice(&chooseTransport, "Invalid transport '%s' specified in config file."), kSame},
    {"TlsCaFile", warnUnless("WARNING: 'TlsCaFile' ", kInGlobal),
     text(&S::tlsCaFile), kSame},
    {"TlsServerName", warnUnless("WARNING: 'TlsServerName' ", kInGlobal),
     text(&S::tlsServerName), kSame},
    {"TlsCertFile", warnUnless("WARNING: 'TlsCertFile' ", kInGlobal),
     text(&S::tlsCertFile), kSame},
    {"TlsKeyFile", warnUnless("WARNING: 'TlsKeyFile' ", kInGlobal),
     text(&S::tlsKeyFile), kSame},
    {"TransportQueueSize", warnUnless("WARNING: 'TransportQueueSize' ", kInGlobal),
     clamped(&S::transportQueueSize, kTransportQueueMin, kTransportQueueMax, Outside::ClampedTold), kSame},
    {"MessageFormat", warnUnless("WARNING: 'MessageFormat' ", kInGlobal),
     choice(&chooseMessageFormat, "Invalid message format '%s' specified in config file."), kSame},
    {"Deduplicate", warnUnless("WARNING: 'Deduplicate' ", kInGlobal),
     clamped(&S::deduplicate, 0, 5), kSame},
    {"MaxSizeChange", warnUnless("WARNING: 'MaxSizeChange' ", kInGlobal),
     sizeEntry(100, 1000000, "10000"), kSame},
    {"LogStatChange", warnUnless("WARNING: 'LogStatChange' ", kInGlobal),
     kEntry, kSame},
    {"EventLog", warnUnless("WARNING: 'EventLog' directive ", kInStartOrGlobal | in(kEventLogBlocks)),
     kBlockEntry, to(kEventLogBlocks, kInStartOrGlobal)},
    {"LogFile", warnUnless("WARNING: 'LogFile' directive ", kInBlocks),
     kBlockEntry, to(kLogFileBlocks, in(kEventLogBlocks))},
    {"LogName", kNoWarning,
     kBlockEntry, kSame},
    {"Encoding", kNoWarning,
     kBlockEntry, kSame},
    {"Formatter", kNoWarning,
     kBlockEntry, kSame},
    {"MatchKeyWord", kNoWarning,
     kBlockEntry, kSame},
    {"DefaultFacility", warnEveryModeUnless(kNamedWarning, kInBlocks),
     facilityEntry(kInvalidFacility), kSame},
    {"UseFacility", warnEveryModeUnless(kNamedWarning, kInBlocks),
     facilityEntry(kInvalidFacility), kSame},
    {"DefaultSeverity", warnEveryModeUnless(kNamedWarning, kInBlocks),
     severityEntry(kInvalidSeverity), kSame},
    {"UseSeverity", warnEveryModeUnless(kNamedWarning, kInBlocks),
     severityEntry(kInvalidSeverity), kSame},
};

// `pattern` with its "%s" (if any) replaced by `text`.
std::string filled(const char* pattern, const std::string& text) {
  std::string out = pattern;
  std::string::size_type at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, text);
  return out;
}

bool flagValue(const std::string& value) { return !value.empty() && (value[0] == 'T' || value[0] == 'E'); }

class ConfigFileReader {
 public:
  ConfigFileReader(AgentConfig* config, MessageSink& sink, common::Console& console)
      : config_(*config), settings_(config->settings), sink_(sink), console_(console) {}

  // False when an invalid value stops the reading.
  bool handle(const std::string& name, const std::string& value);

 private:
  bool checkMode() const { return settings_.checkMode; }
  void warnAboutSection(const SectionWarning& w, const std::string& name);
  // False when the value is refused.
  bool apply(const DirectiveRow& row, const std::string& name, const std::string& value);
  void addEntry(const std::string& name, const std::string& value) { config_.directives.push_back({name, value}); }
  bool fail(const char* error, const std::string& value) {
    sink_.errorReport(filled(error, value));
    return false;
  }

  AgentConfig& config_;
  AgentSettings& settings_;
  MessageSink& sink_;
  common::Console& console_;
  unsigned state_ = kStartOfFile;
};

void ConfigFileReader::warnAboutSection(const SectionWarning& w, const std::string& name) {
  if (w.firstPiece == nullptr || (w.quietIn & in(static_cast<Section>(state_))) != 0) return;
  if (w.everyMode || checkMode()) console_.print(filled(w.firstPiece, name) + kUnexpectedSection);
}

bool ConfigFileReader::apply(const DirectiveRow& row, const std::string& name, const std::string& value) {
  const ValueRule& rule = row.value;
  switch (rule.action) {
    case Action::On:
      settings_.*rule.flag = true;
      return true;
    case Action::Flag:
      settings_.*rule.flag = flagValue(value);
      return true;
    case Action::Number: {
      const long long n = common::toInt64(value);
      if (n >= rule.low && n <= rule.high) {
        settings_.*rule.number = static_cast<int>(n);
        return true;
      }
      if (rule.whenOutside == Outside::Refused) return fail(rule.outside, value);
      settings_.*rule.number = static_cast<int>(n < rule.low ? rule.low : rule.high);
      if (rule.whenOutside == Outside::ClampedTold && checkMode()) {
        console_.print(std::string("WARNING: '") + row.directive + "' value '" + value + "' is out of range. ");
        console_.print("Using " + std::to_string(settings_.*rule.number) + ".\n");
      }
      return true;
    }
    case Action::Text:
      settings_.*rule.text = value.substr(0, rule.cut);
      return true;
    case Action::Choice:
      if (!rule.choose(settings_, value)) return fail(rule.outside, value);
      return true;
    case Action::Destination: {
      std::string dotted;
      if (!resolveDestinationAddress(value, &dotted)) return fail(rule.outside, value);
      settings_.*rule.text = dotted;
      return true;
    }
    case Action::Entry:
      addEntry(name, value);
      return true;
    case Action::BlockEntry:
      // Block directives that must have a value say so in check mode; the
      // entry is added all the same.
      if (value.empty() && checkMode()) {
        console_.print("WARNING: '" + name + "' requires value argument. ");
        console_.print("None supplied in config file.\n");
      }
      addEntry(name, value);
      return true;
    case Action::SizeEntry: {
      const long long size = common::toInt64(value);
      addEntry(name, (size < rule.low || size > rule.high) ? std::string(rule.outside) : value);
      return true;
    }
    case Action::Facility:
    case Action::Severity: {
      const std::string normalised =
          rule.action == Action::Facility ? common::normalizeFacility(value) : common::normalizeSeverity(value);
      if (normalised == common::kInvalidName) return fail(rule.outside, value);
      addEntry(name, normalised);
      return true;
    }
  }
  return true;
}

bool ConfigFileReader::handle(const std::string& name, const std::string& value) {
  if (!name.empty() && name[0] == '#') return true;  // comment line

  for (const DirectiveRow& row : kDirectives) {
    if (!common::equalsNoCase(name, row.directive)) continue;
    warnAboutSection(row.warning, name);
    if (!apply(row, name, value)) return false;
    if ((row.next.from & in(static_cast<Section>(state_))) != 0) state_ = row.next.to;
    return true;
  }
  if (checkMode()) console_.print("WARNING: Unknown Directive '" + name + "' in config file.\n");
  return true;
}

}  // namespace

namespace {

ConfigReadResult readDirectives(DirectiveReader& reader, AgentConfig* config, MessageSink& sink, common::Console& console) {
  ConfigFileReader handler(config, sink, console);
  std::string name;
  std::string value;
  while (reader.next(&name, &value)) {
    if (!handler.handle(name, value)) return ConfigReadResult::Stopped;
  }
  return ConfigReadResult::Whole;
}

}  // namespace

ConfigReadResult readConfiguration(const std::string& path, AgentConfig* config, MessageSink& sink,
                                   common::Console& console) {
  // Only the destination address starts again from its default at every
  // read; every other setting keeps its value unless the file names it.
  config->settings.destinationAddress = "127.0.0.1";
  // Binary: every byte is content (a Ctrl-Z does not end a text-mode read
  // here); the reader drops the carriage return of a line end itself.
  platform::StdioFile in(path, "rb");
  if (!in) {
    sink.errorReport("Cannot open program config file '" + path + "'");
    return ConfigReadResult::CannotOpen;
  }
  DirectiveReader reader(in.get(), config->settings.unicode);
  return readDirectives(reader, config, sink, console);
}

ConfigReadResult readConfigurationText(const std::string& text, AgentConfig* config, MessageSink& sink,
                                       common::Console& console) {
  config->settings.destinationAddress = "127.0.0.1";
  DirectiveReader reader(text, config->settings.unicode);
  return readDirectives(reader, config, sink, console);
}

}  // namespace agent
