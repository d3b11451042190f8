// Reading QX-sysmsg.cnf.
#include "agent/config/config_reader.h"

#include <cstdint>

#include "agent/output/rate_limiter.h"
#include "common/dotted.h"
#include "common/names.h"
#include "common/text.h"
#include "platform/net.h"

namespace agent {

int DirectiveReader::raw() {
  int c;
  if (pushedBack_ != EOF - 1) {
    c = pushedBack_;
    pushedBack_ = EOF - 1;
  } else if (in_) {
    c = std::getc(in_);
  } else {
    c = offset_ < text_->size() ? static_cast<unsigned char>((*text_)[offset_]) : EOF;
  }
  if (c != EOF) ++offset_;
  return c;
}

void DirectiveReader::unget(int c) {
  pushedBack_ = c;
  --offset_;
}

int DirectiveReader::get() {
  int c = raw();
  if (c == '\r') {
    int d = raw();
    if (d == '\n') return '\n';
    if (d != EOF) unget(d);
  }
  return c;
}

bool DirectiveReader::isSpace(int c) const {
  return c != EOF && common::isWhiteSpace(static_cast<char>(c), unicode_);
}

bool DirectiveReader::next(std::string* name, std::string* value) {
  for (;;) {
    int c;
    do {
      c = get();
    } while (isSpace(c));
    if (c == EOF) return false;

    start_ = offset_ - 1;
    name->clear();
    while (c != EOF && !isSpace(c) && name->size() < kDirectiveNameMax) {
      name->push_back(static_cast<char>(c));
      c = get();
    }
    // c ended the name, or is the 49th character of a longer one, which is
    // dropped; the characters after it start the value.
    if (c == EOF || c == '\n') continue;  // a name without a value is passed over

    do {
      c = get();
    } while (c != '\n' && isSpace(c));
    value->clear();
    while (c != EOF && c != '\n' && value->size() < kDirectiveValueMax) {
      value->push_back(static_cast<char>(c));
      c = get();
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

constexpr const char* kUnexpectedSection = "found in unexpected section of config file.\n";

class ConfigFileReader {
 public:
  ConfigFileReader(AgentConfig* config, MessageSink& sink, common::Console& console)
      : config_(*config), settings_(config->settings), sink_(sink), console_(console) {}

  // False when an invalid value stops the reading.
  bool handle(const std::string& name, const std::string& value);

 private:
  bool is(const std::string& name, const char* directive) const { return common::equalsNoCase(name, directive); }
  bool checkMode() const { return settings_.checkMode; }
  // The section warning, printed when the state is not one of `allowed`.
  void placeWarning(unsigned allowed, const std::string& firstPiece, bool everyMode = false) {
    if ((allowed & (1u << state_)) != 0) return;
    if (everyMode || checkMode()) console_.print(firstPiece + kUnexpectedSection);
  }
  void addEntry(const std::string& name, const std::string& value) { config_.directives.push_back({name, value}); }
  // Block directives that must have a value say so in check mode; the
  // entry is added all the same.
  void addBlockEntry(const std::string& name, const std::string& value) {
    if (value.empty() && checkMode()) {
      console_.print("WARNING: '" + name + "' requires value argument. ");
      console_.print("None supplied in config file.\n");
    }
    addEntry(name, value);
  }
  bool fail(const std::string& text) {
    sink_.errorReport(text);
    return false;
  }
  static bool flagValue(const std::string& value) { return !value.empty() && (value[0] == 'T' || value[0] == 'E'); }

  AgentConfig& config_;
  AgentSettings& settings_;
  MessageSink& sink_;
  common::Console& console_;
  unsigned state_ = kStartOfFile;
};

bool ConfigFileReader::handle(const std::string& name, const std::string& value) {
  if (!name.empty() && name[0] == '#') return true;  // comment line

  if (is(name, "Unicode")) {
    placeWarning(in(kStartOfFile), "WARNING: 'Unicode' directive ");
    settings_.unicode = true;  // whatever the value; never switched off again
  } else if (is(name, "DestinationAddress")) {
    placeWarning(in(kStartOfFile), "WARNING: 'DestinationAddress' ");
    std::string dotted;
    if (!resolveDestinationAddress(value, &dotted)) return fail("Invalid destination address specified in config file.");
    settings_.destinationAddress = dotted;
  } else if (is(name, "DestinationPort")) {
    placeWarning(in(kStartOfFile), "WARNING: 'DestinationPort' ");
    int port = common::toInt(value);
    if (port < 1 || port > 65535) return fail("Invalid destination port specified in config file.");
    settings_.destinationPort = port;
    state_ = kGlobalSettings;
  } else if (is(name, "ListenAuthMode")) {
    placeWarning(in(kStartOfFile) | in(kGlobalSettings), "WARNING: 'ListenAuthMode' ");
    int mode = common::toInt(value);
    if (mode < 0 || mode > 3) return fail("Invalid listen auth mode specified in config file.");
    settings_.listenAuthMode = mode;
    state_ = kGlobalSettings;
  } else if (is(name, "ListenPassKey")) {
    placeWarning(in(kStartOfFile) | in(kGlobalSettings), "WARNING: 'ListenPassKey' ");
    settings_.listenPassKey = value.substr(0, kPassKeyMax);
    state_ = kGlobalSettings;
  } else if (is(name, "ListenPort")) {
    placeWarning(in(kStartOfFile) | in(kGlobalSettings), "WARNING: 'ListenPort' ");
    int port = common::toInt(value);
    if (port < 0 || port > 65535) return fail("Invalid listen port specified in config file.");
    settings_.listenPort = port;
    state_ = kGlobalSettings;
  } else if (is(name, "ListenReadTimeout")) {
    placeWarning(in(kStartOfFile) | in(kGlobalSettings), "WARNING: 'ListenReadTimeout' ");
    int secs = common::toInt(value);
    settings_.listenReadTimeoutSecs = secs < 1 ? 1 : (secs > kListenReadTimeoutMaxSecs ? kListenReadTimeoutMaxSecs : secs);
    state_ = kGlobalSettings;
  } else if (is(name, "MessagePrefix")) {
    placeWarning(in(kStartOfFile) | in(kGlobalSettings), "WARNING: 'MessagePrefix' ");
    settings_.messagePrefix = value.substr(0, kMessagePrefixMax);
  } else if (is(name, "SupportContact")) {
    // Where the event log monitor's reset messages send the operator for
    // help; without it they name the built-in contact.
    settings_.supportContact = value;
  } else if (is(name, "MsgDelayMsecs")) {
    placeWarning(in(kGlobalSettings), "WARNING: 'MessageDelayMsecs' ");
    int delay = common::toInt(value);
    settings_.msgDelayMsecs = delay < 10 ? 10 : (delay > 5000 ? 5000 : delay);
  } else if (is(name, "MessageRate")) {
    placeWarning(in(kGlobalSettings), "WARNING: 'MessageRate' ");
    const long long rate = common::toInt64(value);
    settings_.messageRate = rate < 0 ? 0 : (rate > kMessageRateMax ? kMessageRateMax : static_cast<int>(rate));
    if (settings_.messageRate != rate && checkMode()) {
      console_.print("WARNING: 'MessageRate' value '" + value + "' is out of range. ");
      console_.print("Using " + std::to_string(settings_.messageRate) + ".\n");
    }
  } else if (is(name, "MarkerMessage")) {
    placeWarning(in(kStartOfFile) | in(kGlobalSettings), "WARNING: 'MarkerMessage' ");
    settings_.markerMessage = value.substr(0, kMarkerMessageMax);
  } else if (is(name, "MarkerMinutes")) {
    placeWarning(in(kStartOfFile) | in(kGlobalSettings), "WARNING: 'MarkerMinutes' ");
    int minutes = common::toInt(value);
    settings_.markerMinutes = minutes > 0 ? minutes : 0;
  } else if (is(name, "EncryptData")) {
    placeWarning(in(kGlobalSettings), "WARNING: 'EncryptData' ");
    settings_.encryptData = flagValue(value);
  } else if (is(name, "LogLocal")) {
    placeWarning(in(kGlobalSettings), "WARNING: 'LogLocal' ");
    settings_.logLocal = flagValue(value);
  } else if (is(name, "KeepPosition")) {
    placeWarning(in(kGlobalSettings), "WARNING: 'KeepPosition' ");
    settings_.keepPosition = flagValue(value);
  } else if (is(name, "Deduplicate")) {
    placeWarning(in(kGlobalSettings), "WARNING: 'Deduplicate' ");
    int seconds = common::toInt(value);
    settings_.deduplicate = seconds < 0 ? 0 : (seconds > 5 ? 5 : seconds);
  } else if (is(name, "MaxSizeChange")) {
    placeWarning(in(kGlobalSettings), "WARNING: 'MaxSizeChange' ");
    long long size = common::toInt64(value);
    addEntry(name, (size < 100 || size > 1000000) ? std::string("10000") : value);
  } else if (is(name, "LogStatChange")) {
    placeWarning(in(kGlobalSettings), "WARNING: 'LogStatChange' ");
    addEntry(name, value);
  } else if (is(name, "EventLog")) {
    placeWarning(in(kStartOfFile) | in(kGlobalSettings) | in(kEventLogBlocks), "WARNING: 'EventLog' directive ");
    addBlockEntry(name, value);
    if (state_ == kStartOfFile || state_ == kGlobalSettings) state_ = kEventLogBlocks;
  } else if (is(name, "LogFile")) {
    placeWarning(in(kEventLogBlocks) | in(kLogFileBlocks), "WARNING: 'LogFile' directive ");
    addBlockEntry(name, value);
    if (state_ == kEventLogBlocks) state_ = kLogFileBlocks;
  } else if (is(name, "LogName") || is(name, "Encoding") || is(name, "Formatter") || is(name, "MatchKeyWord")) {
    addBlockEntry(name, value);
  } else if (is(name, "DefaultFacility") || is(name, "UseFacility")) {
    placeWarning(in(kEventLogBlocks) | in(kLogFileBlocks), "WARNING: '" + name + "' directive ", true);
    std::string facility = common::normalizeFacility(value);
    if (facility == common::kInvalidName) return fail("Invalid facility '" + value + "' specified in config file.");
    addEntry(name, facility);
  } else if (is(name, "DefaultSeverity") || is(name, "UseSeverity")) {
    placeWarning(in(kEventLogBlocks) | in(kLogFileBlocks), "WARNING: '" + name + "' directive ", true);
    std::string severity = common::normalizeSeverity(value);
    if (severity == common::kInvalidName) return fail("Invalid severity '" + value + "' specified in config file.");
    addEntry(name, severity);
  } else if (checkMode()) {
    console_.print("WARNING: Unknown Directive '" + name + "' in config file.\n");
  }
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
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    sink.errorReport("Cannot open program config file '" + path + "'");
    return ConfigReadResult::CannotOpen;
  }
  DirectiveReader reader(in, config->settings.unicode);
  ConfigReadResult result = readDirectives(reader, config, sink, console);
  std::fclose(in);
  return result;
}

ConfigReadResult readConfigurationText(const std::string& text, AgentConfig* config, MessageSink& sink,
                                       common::Console& console) {
  config->settings.destinationAddress = "127.0.0.1";
  DirectiveReader reader(text, config->settings.unicode);
  return readDirectives(reader, config, sink, console);
}

}  // namespace agent
