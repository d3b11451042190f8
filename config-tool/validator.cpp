// The three stages of the configuration validator.
#include "config-tool/validator.h"

#include <algorithm>
#include <cstdio>

#include "common/dotted.h"
#include "common/line_reader.h"
#include "common/names.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/stdio_file.h"

namespace configtool {

namespace {

// At most this many characters of a line are read; the rest of it is dropped.
constexpr std::size_t kLineMax = 1000;
// At most this many characters of a directive, and of a value, are taken.
constexpr std::size_t kWordMax = 998;
// The agent takes at most 254 characters of a value and reads the rest of
// the line as a new directive line. A longer line that the rewrite keeps
// would be read by the agent as something the checks never saw.
constexpr std::size_t kAgentValueMax = 254;
// The line checks refuse a text when they reach this line.
constexpr int kTooManyLines = 10000;
constexpr int kMaxEventLogs = 10;
// The duplicate check remembers this many texts.
constexpr std::size_t kRememberedTexts = 98;
// Directives are written padded to this many columns.
constexpr int kDirectiveColumns = 19;

const char kSyntaxHint[] = "Verify configuration file syntax.";
const char kNumericHint[] = "A numeric value is expected.";
const char kRangeHint[] = "Specified value is out-of-range.";
const char kTrueFalseHint[] = "Verify either \"true\" or \"false\"";
const char kPrematureEndHint[] = "Premature ending to config file syntax.";
const char kPermissionsHint[] = "Check permissions.";

// The directives the agent and the validator know. Besides the format's own
// list: ListenReadTimeout, SupportContact, MessageRate, KeepPosition and
// the stream transport's Transport, TlsCaFile, TlsServerName, TlsCertFile,
// TlsKeyFile, TransportQueueSize and MessageFormat, which the agent reads, so that a configuration the agent takes passes its
// own tool. Every setting added
// to the agent's reader is added here in the same change.
const char* const kKnownDirectives[] = {
    "Unicode",         "Deduplicate",     "Encoding",      "DestinationAddress", "DestinationPort",
    "ListenAuthMode",  "ListenPassKey",   "ListenPort",    "ListenReadTimeout",  "MessagePrefix",
    "MsgDelayMsecs",   "LogLocal",        "EncryptData",   "EventLog",           "DefaultFacility",
    "DefaultSeverity", "UseFacility",     "UseSeverity",   "MatchKeyWord",       "LogFile",
    "LogName",         "MaxSizeChange",   "LogStatChange", "MarkerMessage",      "MarkerMinutes",
    "Formatter",       "Pragma",          "SupportContact",
    "MessageRate",     "KeepPosition",
    "Transport",       "TlsCaFile",       "TlsServerName", "TlsCertFile",        "TlsKeyFile",
    "TransportQueueSize", "MessageFormat",
};

bool known(const std::string& directive) {
  for (const char* d : kKnownDirectives) {
    if (common::equalsNoCase(directive, d)) return true;
  }
  return false;
}

bool is(const std::string& directive, const char* name) { return common::equalsNoCase(directive, name); }


// "Invalid \"X\" Value \"v\", Around Line n."
std::string invalidValue(const char* directive, const std::string& value, int line) {
  return std::string("Invalid \"") + directive + "\" Value \"" + value + "\", Around Line " + std::to_string(line) + ".";
}
std::string directiveText(const char* what, const char* directive, const char* tail, int line) {
  return std::string(what) + " \"" + directive + "\" " + tail + ", Around Line " + std::to_string(line) + ".";
}
std::string invalidDirective(const char* directive, int line) { return directiveText("Invalid", directive, "Directive", line); }
std::string unexpectedDirective(const char* directive, int line) {
  return directiveText("Unexpected", directive, "Directive", line);
}
std::string tooMany(const char* directive, int line) { return directiveText("Too Many", directive, "Directives", line); }

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// A line split as the validator splits it: leading blanks and tabs, the
// directive (a run of other characters), blanks and tabs, and the value,
// which is the rest of the line, blanks inside and at its end included.
struct SplitLine {
  std::string directive;
  std::string value;
  bool comment() const { return !directive.empty() && directive[0] == '#'; }
  bool hasValue() const { return !value.empty(); }
};

SplitLine splitLine(const std::string& line) {
  SplitLine s;
  std::size_t i = 0;
  while (i < line.size() && isBlankOrTab(line[i])) ++i;
  std::size_t start = i;
  while (i < line.size() && !isBlankOrTab(line[i])) ++i;
  s.directive = line.substr(start, std::min(i - start, kWordMax));
  while (i < line.size() && isBlankOrTab(line[i])) ++i;
  s.value = line.substr(i, kWordMax);
  return s;
}

// "%-19s %s\n" without the line feed.
std::string directiveLine(const SplitLine& s) {
  std::string out = s.directive;
  if (out.size() < static_cast<std::size_t>(kDirectiveColumns)) out.resize(kDirectiveColumns, ' ');
  return out + " " + s.value;
}

// The separator line: 35 times "# ".
std::string separatorLine() {
  std::string line;
  for (int i = 0; i < 35; ++i) line += "# ";
  return line;
}

// Lines of an earlier separator begin so; they are dropped and written anew.
bool isOldSeparator(const std::string& line) { return line.compare(0, 8, "# # # # ") == 0; }

// The output of the rewrite: an empty line directly after an empty line
// is never written.
class RewriteOutput {
 public:
  void line(const std::string& text) {
    if (text.empty() && lastEmpty_) return;
    lines_.push_back(text);
    lastEmpty_ = text.empty();
  }
  void separatorBlock() {
    line("");
    line(separatorLine());
    line("");
  }
  std::vector<std::string>& lines() { return lines_; }

 private:
  std::vector<std::string> lines_;
  bool lastEmpty_ = false;
};

// A kept line longer than the agent reads. Its text is the directive's
// value, or for a comment everything after the leading blanks.
bool tooLongForAgent(const std::string& line, const SplitLine& s) {
  if (s.comment()) {
    std::size_t i = 0;
    while (i < line.size() && isBlankOrTab(line[i])) ++i;
    return line.size() - i > kAgentValueMax;
  }
  return s.value.size() > kAgentValueMax;
}

Verdict tooLongVerdict(int line) {
  return Verdict::refuse("Line Too Long, Around Line " + std::to_string(line) + ".",
                         "At most 254 characters of a value or comment are read by the agent.");
}

Verdict unknownDirective(const std::string& directive, int line) {
  return Verdict::refuse("Unknown Configuration Directive \"" + directive + "\" Around Line " + std::to_string(line) + " ",
                         "Verify spelling and syntax.");
}

// Stage 1 before its last step: the lines of the "_temp" file.
Verdict rewriteLines(const std::vector<std::string>& in, std::vector<std::string>* out) {
  enum class Phase { Leading, Global, Blocks };
  Phase phase = Phase::Leading;
  RewriteOutput w;
  w.separatorBlock();
  int lineNo = 0;
  for (const std::string& raw : in) {
    ++lineNo;
    if (isOldSeparator(raw)) continue;
    SplitLine s = splitLine(raw);
    bool directiveWithValue = !s.directive.empty() && !s.comment() && s.hasValue();
    if (phase == Phase::Leading && directiveWithValue && known(s.directive)) phase = Phase::Global;
    if (phase == Phase::Global && directiveWithValue && (is(s.directive, "EventLog") || is(s.directive, "LogFile")) &&
        known(s.directive)) {
      phase = Phase::Blocks;
    }

    switch (phase) {
      case Phase::Leading:
        if (s.comment() && s.hasValue()) {
          if (tooLongForAgent(raw, s)) return tooLongVerdict(lineNo);
          w.line(raw);
        } else if (!directiveWithValue) {
          w.line("");
        }
        // An unknown directive with a value before the first known one is
        // left out.
        break;
      case Phase::Global:
        if (s.comment() && s.hasValue()) {
          if (tooLongForAgent(raw, s)) return tooLongVerdict(lineNo);
          w.line(raw);
        } else if (!directiveWithValue) {
          w.line("");
        } else if (!known(s.directive)) {
          return unknownDirective(s.directive, lineNo);
        } else {
          if (tooLongForAgent(raw, s)) return tooLongVerdict(lineNo);
          w.line(directiveLine(s));
        }
        break;
      case Phase::Blocks:
        if (!directiveWithValue) break;  // comments, empty lines and lone words are left out
        if (!known(s.directive)) return unknownDirective(s.directive, lineNo);
        if (tooLongForAgent(raw, s)) return tooLongVerdict(lineNo);
        if (is(s.directive, "EventLog") || is(s.directive, "LogFile")) w.separatorBlock();
        w.line(directiveLine(s));
        break;
    }
  }
  if (phase == Phase::Leading) {
    return Verdict::refuse("No Directives In Config File, Around Line " + std::to_string(lineNo) + " ",
                           kPrematureEndHint);
  }
  if (phase == Phase::Global) {
    return Verdict::refuse("No Log File Directives In Config File, Around Line " + std::to_string(lineNo) + " ",
                           kPrematureEndHint);
  }
  w.separatorBlock();
  w.line("");
  w.line("# Locally Modified");
  w.line("");
  w.line("# END OF FILE");
  *out = std::move(w.lines());
  return Verdict::accept();
}

// The last step of stage 1: the "_temp" lines copied back without an empty
// line at the start or after an empty line.
std::vector<std::string> compactLines(const std::vector<std::string>& in) {
  std::vector<std::string> out;
  bool lastEmpty = true;  // an empty line would start the file
  for (const std::string& line : in) {
    if (line.empty() && lastEmpty) continue;
    out.push_back(line);
    lastEmpty = line.empty();
  }
  return out;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool isNumber(const std::string& value) { return common::isInteger(value); }

bool isFacilityName(const std::string& value) { return common::isValidFacility(value); }

bool isSeverityName(const std::string& value) {
  for (const char* name : common::kSeverityNames) {
    if (value == name) return true;
  }
  return false;
}

bool isTrueOrFalse(const std::string& value) {
  return common::equalsNoCase(value, "true") || common::equalsNoCase(value, "false");
}

// Stage 2.
class LineChecker {
 public:
  Verdict check(const std::vector<std::string>& lines);

 private:
  enum class Section { None, Global, EventLogBlock, LogFileBlock };

  Verdict checkDirective(const SplitLine& s, int line);
  // A number directive: the value must be a number from low to high.
  Verdict numberValue(const char* name, const std::string& value, long long low, long long high, int line,
                      const char* noNumberHint = kNumericHint, const char* valueName = nullptr);
  bool inGlobal() const { return section_ == Section::Global; }
  bool inBlock() const { return section_ == Section::EventLogBlock || section_ == Section::LogFileBlock; }
  void startBlock(Section s) {
    section_ = s;
    blockDefaultFacility_ = blockDefaultSeverity_ = blockLogName_ = blockMaxSizeChange_ = 0;
    usesSinceDefault_ = 0;
  }
  int count(const std::string& directive) { return ++perDirective_[canonical(directive)]; }
  static std::size_t canonical(const std::string& directive) {
    for (std::size_t i = 0; i < sizeof kKnownDirectives / sizeof kKnownDirectives[0]; ++i) {
      if (common::equalsNoCase(directive, kKnownDirectives[i])) return i;
    }
    return 0;
  }

  Section section_ = Section::None;
  int directives_ = 0;
  int perDirective_[sizeof kKnownDirectives / sizeof kKnownDirectives[0]] = {};
  int eventLogs_ = 0;
  int logFiles_ = 0;
  int blockDefaultFacility_ = 0;
  int blockDefaultSeverity_ = 0;
  int blockLogName_ = 0;
  int blockMaxSizeChange_ = 0;
  int usesSinceDefault_ = 0;
  bool tlsTransport_ = false;
};

Verdict LineChecker::numberValue(const char* name, const std::string& value, long long low, long long high, int line,
                                 const char* noNumberHint, const char* valueName) {
  const char* shown = valueName ? valueName : name;
  if (!isNumber(value)) return Verdict::refuse(invalidValue(shown, value, line), noNumberHint);
  long long n = common::toInt64(value);
  if (n < low || n > high) return Verdict::refuse(invalidValue(shown, value, line), kRangeHint);
  return Verdict::accept();
}

Verdict LineChecker::check(const std::vector<std::string>& lines) {
  int lineNo = 0;
  for (const std::string& raw : lines) {
    ++lineNo;
    if (lineNo == kTooManyLines) {
      return Verdict::refuse("Configuration data contains too many lines.", "Max 9999 lines can be uploaded remotely.");
    }
    SplitLine s = splitLine(raw);
    if (s.directive.empty() || s.comment() || is(s.directive, "Unicode")) continue;
    if (is(s.directive, "SupportContact")) {
      // One line, anywhere: it is not one of the ordered directives.
      if (count(s.directive) > 1) return Verdict::refuse(invalidDirective("SupportContact", lineNo), kSyntaxHint);
      continue;
    }
    ++directives_;
    if (directives_ == 1 && !is(s.directive, "DestinationAddress")) {
      return Verdict::refuse("No \"DestinationAddress\" Specified At Start Of Data.",
                             "Must be first directive at start of config data.");
    }
    if (directives_ == 2 && !is(s.directive, "DestinationPort")) {
      return Verdict::refuse("No \"DestinationPort\" Specified At Start Of Data.",
                             "Must be second directive at start of config data.");
    }
    Verdict v = checkDirective(s, lineNo);
    if (!v.accepted) return v;
  }
  if (directives_ == 0) {
    return Verdict::refuse("No Lines Found in Configuration Data", "There was no configuration data to upload");
  }
  if (perDirective_[canonical("DestinationAddress")] != 1) {
    return Verdict::refuse("No \"DestinationAddress\" Configured.", "This is a required directive.");
  }
  if (perDirective_[canonical("DestinationPort")] != 1) {
    return Verdict::refuse("No \"DestinationPort\" Configured.", "This is a required directive.");
  }
  if (eventLogs_ == 0 && logFiles_ == 0) {
    return Verdict::refuse("No Log File Monitors Configured.",
                           "At least one \"EventLog\" or \"LogFile\" directive is required.");
  }
  // The agent never connects to a TLS receiver it cannot check, and a client
  // certificate is of no use without its key (nor the key alone).
  const bool ca = perDirective_[canonical("TlsCaFile")] > 0;
  const bool cert = perDirective_[canonical("TlsCertFile")] > 0;
  const bool key = perDirective_[canonical("TlsKeyFile")] > 0;
  if (tlsTransport_ && !ca) {
    return Verdict::refuse("No \"TlsCaFile\" Configured.", "Transport \"tls\" needs the receiver's CA file.");
  }
  if (cert && !key) return Verdict::refuse("No \"TlsKeyFile\" Configured.", "A client certificate needs its key.");
  if (key && !cert) return Verdict::refuse("No \"TlsCertFile\" Configured.", "A client key needs its certificate.");
  return Verdict::accept();
}

Verdict LineChecker::checkDirective(const SplitLine& s, int line) {
  const std::string& d = s.directive;
  const std::string& v = s.value;
  auto refuse = [](std::string fault, const char* hint = kSyntaxHint) { return Verdict::refuse(std::move(fault), hint); };
  Verdict r;

  // One global setting: value check (when given), then the count, then the place.
  auto globalOnce = [&](const char* shownName) -> Verdict {
    if (count(d) > 1) return refuse(invalidDirective(shownName, line));
    if (!inGlobal()) return refuse(unexpectedDirective(shownName, line));
    return Verdict::accept();
  };

  if (is(d, "DestinationAddress")) {
    // The agent takes a host name or a strict dotted quad; a text such as
    // "10.0.1" that inet_addr reads as an address but is no dotted quad
    // makes the agent's reader stop, so it is refused here too.
    std::uint32_t address = 0;
    if (platform::inetAddr(v, &address) && !common::isStrictDottedQuad(v)) {
      return refuse(invalidValue("DestinationAddress", v, line));
    }
    if (count(d) > 1) return refuse(invalidDirective("DestinationAddress", line));
    section_ = Section::Global;
  } else if (is(d, "DestinationPort")) {
    if (!(r = numberValue("DestinationPort", v, 1, 65535, line)).accepted) return r;
    if (count(d) > 1) return refuse(invalidDirective("DestinationPort", line));
  } else if (is(d, "ListenAuthMode")) {
    if (!isNumber(v)) return refuse(invalidValue("ListenAuthMode", v, line), kNumericHint);
    long long mode = common::toInt64(v);
    // The out-of-range text names the directive so; it is the system's text.
    if (mode < 0 || mode > 3) return refuse(invalidValue("ListeAuthModet", v, line), kRangeHint);
    return globalOnce("ListenAuthMode");
  } else if (is(d, "ListenPassKey")) {
    return globalOnce("ListenPassKey");
  } else if (is(d, "ListenPort")) {
    if (!(r = numberValue("ListenPort", v, 1, 65535, line)).accepted) return r;
    return globalOnce("ListenPort");
  } else if (is(d, "ListenReadTimeout")) {
    if (!(r = numberValue("ListenReadTimeout", v, 1, 600, line)).accepted) return r;
    return globalOnce("ListenReadTimeout");
  } else if (is(d, "MessagePrefix")) {
    return globalOnce("MessagePrefix");
  } else if (is(d, "MessageRate")) {
    if (!(r = numberValue("MessageRate", v, 0, 100000, line)).accepted) return r;
    return globalOnce("MessageRate");
  } else if (is(d, "Transport")) {
    if (!is(v, "udp") && !is(v, "tcp") && !is(v, "tls")) {
      return refuse(invalidValue("Transport", v, line), "Verify either \"udp\", \"tcp\" or \"tls\".");
    }
    tlsTransport_ = is(v, "tls");
    return globalOnce("Transport");
  } else if (is(d, "MessageFormat")) {
    if (v != "3164" && v != "5424") {
      return refuse(invalidValue("MessageFormat", v, line), "Verify either \"3164\" or \"5424\".");
    }
    return globalOnce("MessageFormat");
  } else if (is(d, "TransportQueueSize")) {
    if (!(r = numberValue("TransportQueueSize", v, 10000, 1000000, line)).accepted) return r;
    return globalOnce("TransportQueueSize");
  } else if (is(d, "TlsCaFile") || is(d, "TlsServerName") || is(d, "TlsCertFile") || is(d, "TlsKeyFile")) {
    const char* name = is(d, "TlsCaFile")       ? "TlsCaFile"
                       : is(d, "TlsServerName") ? "TlsServerName"
                       : is(d, "TlsCertFile")   ? "TlsCertFile"
                                                : "TlsKeyFile";
    return globalOnce(name);
  } else if (is(d, "Deduplicate")) {
    if (!inGlobal()) return refuse(unexpectedDirective("Deduplicate", line));
  } else if (is(d, "MarkerMessage")) {
    if (!inGlobal()) return refuse(unexpectedDirective("MarkerMessage", line));
  } else if (is(d, "MarkerMinutes")) {
    // The texts name it MarkerInterval; they are the system's texts.
    if (!inGlobal()) return refuse(unexpectedDirective("MarkerInterval", line));
    if (!isNumber(v)) return refuse(invalidValue("MarkerInterval", v, line), kNumericHint);
  } else if (is(d, "MsgDelayMsecs")) {
    // The system's texts name the value MessageDelayPrefix and the
    // directive MessageDelayMsecs.
    if (!(r = numberValue("MsgDelayMsecs", v, 0, 1000, line, kNumericHint, "MessageDelayPrefix")).accepted) return r;
    return globalOnce("MessageDelayMsecs");
  } else if (is(d, "LogLocal") || is(d, "EncryptData") || is(d, "KeepPosition")) {
    const char* name = is(d, "LogLocal") ? "LogLocal" : (is(d, "EncryptData") ? "EncryptData" : "KeepPosition");
    if (!isTrueOrFalse(v)) {
      return refuse(std::string("Invalid \"") + name + "\" Value, Around Line " + std::to_string(line) + ".",
                    kTrueFalseHint);
    }
    return globalOnce(name);
  } else if (is(d, "EventLog")) {
    if (++eventLogs_ > kMaxEventLogs) return refuse(tooMany("EventLog", line), "Maximum ten directives can be specified.");
    if (section_ != Section::Global && section_ != Section::EventLogBlock) {
      return refuse(unexpectedDirective("EventLog", line));
    }
    startBlock(Section::EventLogBlock);
  } else if (is(d, "Encoding") || is(d, "Formatter") || is(d, "Pragma")) {
    const char* name = is(d, "Encoding") ? "Encoding" : (is(d, "Formatter") ? "Formatter" : "Pragma");
    if (!inBlock()) return refuse(unexpectedDirective(name, line));
  } else if (is(d, "DefaultFacility") || is(d, "DefaultSeverity")) {
    bool facility = is(d, "DefaultFacility");
    const char* name = facility ? "DefaultFacility" : "DefaultSeverity";
    if (!(facility ? isFacilityName(v) : isSeverityName(v))) return refuse(invalidValue(name, v, line));
    if (++(facility ? blockDefaultFacility_ : blockDefaultSeverity_) > 1) return refuse(tooMany(name, line));
    if (!inBlock()) return refuse(unexpectedDirective(name, line));
    usesSinceDefault_ = 0;
  } else if (is(d, "UseFacility") || is(d, "UseSeverity")) {
    bool facility = is(d, "UseFacility");
    const char* name = facility ? "UseFacility" : "UseSeverity";
    if (!(facility ? isFacilityName(v) : isSeverityName(v))) return refuse(invalidValue(name, v, line));
    if (!inBlock()) return refuse(unexpectedDirective(name, line));
    ++usesSinceDefault_;
  } else if (is(d, "MatchKeyWord")) {
    bool hasDefault = blockDefaultFacility_ > 0 || blockDefaultSeverity_ > 0;
    if (!inBlock() || !hasDefault || usesSinceDefault_ == 0) return refuse(unexpectedDirective("MatchKeyword", line));
  } else if (is(d, "LogFile")) {
    if (section_ == Section::None) return refuse(unexpectedDirective("LogFile", line));
    ++logFiles_;
    startBlock(Section::LogFileBlock);
  } else if (is(d, "LogName")) {
    if (++blockLogName_ > 1) return refuse(tooMany("LogName", line));
    if (section_ != Section::LogFileBlock) return refuse(unexpectedDirective("LogName", line));
  } else if (is(d, "MaxSizeChange")) {
    if (!(r = numberValue("MaxSizeChange", v, 100, 100000, line, kSyntaxHint)).accepted) return r;
    if (++blockMaxSizeChange_ > 1) return refuse(tooMany("MaxSizeChange", line));
    if (section_ != Section::LogFileBlock) return refuse(unexpectedDirective("MaxSizeChange", line));
  }
  // LogStatChange: any value, anywhere.
  return Verdict::accept();
}

}  // namespace

std::vector<std::string> configLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  bool any = false;
  for (char c : text) {
    any = true;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      any = false;
    } else if (c != '\r' && line.size() < kLineMax) {
      line.push_back(c);
    }
  }
  if (any) lines.push_back(line);  // a last line without a line feed
  return lines;
}

Verdict rewriteText(const std::string& text, std::string* normalised) {
  std::vector<std::string> temp;
  Verdict v = rewriteLines(configLines(text), &temp);
  if (v.accepted) *normalised = joinLines(compactLines(temp));
  return v;
}

Verdict checkLines(const std::string& normalised) { return LineChecker().check(configLines(normalised)); }

Verdict checkDuplicates(const std::string& normalised) {
  std::vector<std::string> seen;
  for (const std::string& raw : configLines(normalised)) {
    SplitLine s = splitLine(raw);
    if (!is(s.directive, "EventLog") && !is(s.directive, "LogFile") && !is(s.directive, "LogName")) continue;
    std::string text = s.directive + " " + s.value;
    for (const std::string& earlier : seen) {
      if (common::equalsNoCase(text, earlier)) {
        return Verdict::refuse(text, "Duplicate directive exists. Directives must be unique.");
      }
    }
    if (seen.size() < kRememberedTexts) seen.push_back(text);
  }
  return Verdict::accept();
}

Verdict validateText(const std::string& text, std::string* normalised) {
  normalised->clear();
  Verdict v = rewriteText(text, normalised);
  if (!v.accepted) return v;
  v = checkLines(*normalised);
  if (!v.accepted) return v;
  return checkDuplicates(*normalised);
}

namespace {

bool readLines(std::FILE* in, std::vector<std::string>* lines) {
  common::LineRules rules;
  rules.maxChars = kLineMax;
  rules.dropCarriageReturns = true;
  rules.takeUnterminatedLast = true;
  std::string line;
  while (common::readLine(in, rules, &line) == common::LineResult::Line) lines->push_back(line);
  return !std::ferror(in);
}

// Text mode: on Windows the lines end in CR LF, as Notepad shows them.
bool writeLines(std::FILE* out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size() || std::fputc('\n', out) == EOF) return false;
  }
  return true;
}

}  // namespace

Verdict validateFile(const std::string& path) {
  if (path.empty()) return Verdict::refuse("No Config Filename Specified.", "Program Error. Retry Operation.");
  const std::string temp = path + "_temp";

  // Stage 1 through "_temp".
  platform::StdioFile in(path, "rb");
  if (!in) return Verdict::refuse("Cannot Open Config File For Reading.", "Verify permissions to temp directory.");
  platform::StdioFile out(temp, "w");
  if (!out) return Verdict::refuse("Cannot Open Temp File For Writing.", "Verify permissions to temp directory.");
  std::vector<std::string> original;
  bool readOk = readLines(in.get(), &original);
  in.close();
  std::vector<std::string> rewritten;
  Verdict v = readOk ? rewriteLines(original, &rewritten)
                     : Verdict::refuse("Cannot Open Config File For Reading.", "Verify permissions to temp directory.");
  bool written = v.accepted && writeLines(out.get(), rewritten);
  if (!out.close()) written = false;
  if (!v.accepted) {
    platform::removeFile(temp);
    return v;
  }
  if (!written) {
    platform::removeFile(temp);
    return Verdict::refuse("Cannot Open Temp File For Writing.", "Verify permissions to temp directory.");
  }

  platform::StdioFile back(temp, "rb");
  if (!back) return Verdict::refuse("Cannot Open Temp File For Reading.", kPermissionsHint);
  std::vector<std::string> temped;
  readOk = readLines(back.get(), &temped);
  back.close();
  if (!readOk) {
    platform::removeFile(temp);
    return Verdict::refuse("Cannot Open Temp File For Reading.", kPermissionsHint);
  }
  platform::StdioFile session(path, "w");
  if (!session) {
    platform::removeFile(temp);
    return Verdict::refuse("Cannot Open Session File For Writing.", kPermissionsHint);
  }
  std::vector<std::string> normalised = compactLines(temped);
  written = writeLines(session.get(), normalised);
  if (!session.close()) written = false;
  platform::removeFile(temp);
  if (!written) return Verdict::refuse("Cannot Open Session File For Writing.", kPermissionsHint);

  // Stages 2 and 3 on the rewritten file, read back as it now stands.
  platform::StdioFile check(path, "rb");
  if (!check) return Verdict::refuse("Cannot Read Or Check Config Data.", "Verify permissions to temporary file.");
  std::vector<std::string> lines;
  readOk = readLines(check.get(), &lines);
  check.close();
  if (!readOk) return Verdict::refuse("Cannot Read Or Check Config Data.", "Verify permissions to temporary file.");
  std::string text = joinLines(lines);
  v = checkLines(text);
  if (!v.accepted) return v;
  return checkDuplicates(text);
}

}  // namespace configtool
