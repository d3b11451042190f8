// Keyword rules, the event type severity and the keyword-to-severity table.
#include "agent/eventlog/selection.h"

#include "common/match.h"
#include "common/names.h"
#include "common/text.h"

namespace agent {

namespace {

// Turns the text of an event or log-file line into a facility and a severity, using keyword rules
// from the configuration and a fixed word table. Both rule functions feed directives in list order
// to one KeywordRuleWalk, which keeps the best match of each kind until choice() hands over the
// winners. Event records start from their defaults or event type and let the rules override them.
// Log-file lines get only the rules' choice, and applyKeywordSeverity is a separate step that
// resolves a severity still set to "auto".
const char* const kCorruptLogFileBlock = "Log File configuration data is corrupt.";

// The keyword-to-severity table, in the order in which the words are tried;
// the last word found decides.
const struct {
  // Rows run from the mildest severity to the gravest, so letting the last match decide yields the
  // gravest one; a new word belongs among the rows of its own severity.
  const char* word;
  const char* severity;
} kKeywordSeverities[] = {
    {"debug", "debug"},        {"ignore", "debug"},       {"info", "info"},
    {"notice", "notice"},      {"start", "notice"},       {"success", "notice"},
    {"warning", "warning"},    {"terminate", "warning"},  {"error", "error"},
    {"fail", "error"},         {"fault", "error"},        {"crash", "error"},
    {"abnormal", "error"},     {"critical", "critical"},  {"important", "critical"},
    {"severe", "critical"},    {"significant", "critical"}, {"urgent", "critical"},
    {"immediate", "critical"}, {"alert", "alert"},        {"attention", "alert"},
    {"caution", "alert"},      {"emergency", "emergency"}, {"extreme", "emergency"},
    {"danger", "emergency"},   {"hazard", "emergency"},
};
static_assert(sizeof kKeywordSeverities / sizeof kKeywordSeverities[0] == 26, "26 table words");

}  // namespace

// An open rule stays open after a keyword matches, so successive MatchKeyWord entries are
// alternatives: one hit is enough.
void KeywordRuleWalk::feed(const Directive& entry) {
  if (isDirective(entry, "UseFacility")) {
    open_ = Open::Facility;
    value_ = entry.value;
    return;
  }
  if (isDirective(entry, "UseSeverity")) {
    open_ = Open::Severity;
    value_ = entry.value;
    return;
  }
  if (!isDirective(entry, "MatchKeyWord")) {
    open_ = Open::None;
    return;
  }
  if (open_ == Open::None || !common::keywordMatch(entry.value, text_)) return;
  // Strict comparisons: among equal numbers the first rule found stays.
  if (open_ == Open::Facility) {
    int n = common::facilityNumber(value_);
    if (n > bestFacility_) {
      bestFacility_ = n;
      facility_ = value_;
    }
  } else {
    int n = common::severityNumber(value_);
    // Lower numbers are more severe: with matching rules numbered 3, -1 and 2, the 3 beats the
    // initial 8, -1 replaces it and 2 changes nothing.
    if (n < bestSeverity_) {
      bestSeverity_ = n;
      severity_ = value_;
    }
  }
}

RuleChoice KeywordRuleWalk::choice() const {
  RuleChoice c;
  // The range is tested only after the contest, so an out-of-range winner leaves its kind empty
  // instead of yielding to the runner-up.
  if (bestFacility_ >= 0 && bestFacility_ <= 24) c.facility = facility_;
  if (bestSeverity_ >= -1 && bestSeverity_ <= 7) c.severity = severity_;
  return c;
}

std::string eventTypeSeverity(const std::string& logName, int eventType) {
  switch (eventType) {
    case kEventTypeSuccess:
      return "critical";
    case kEventTypeError:
      return "error";
    case kEventTypeWarning:
      return "warning";
    case kEventTypeInformation:
      return common::equalsNoCase(logName, "System") ? "notice" : "info";
    case kEventTypeAuditSuccess:
      return "notice";
    case kEventTypeAuditFailure:
      return "error";
    default:
      return "debug";
  }
}

void applyEventLogRules(const AgentConfig& config, const std::string& logName, const std::string& text,
                        std::string* facility, std::string* severity) {
  // One walk spans the whole list, so rules from several blocks of the same log compete with each
  // other. It holds a reference to text, which must outlive it.
  KeywordRuleWalk walk(text);
  bool inBlock = false;
  for (const Directive& d : config.directives) {
    // A later EventLog entry for the same log starts another block of it.
    if (isDirective(d, "EventLog")) {
      inBlock = common::equalsNoCase(d.value, logName);
      walk.interrupt();
      continue;
    }
    if (isDirective(d, "LogFile")) {
      inBlock = false;
      walk.interrupt();
      continue;
    }
    if (inBlock) {
      walk.feed(d);
    } else {
      walk.interrupt();
    }
  }
  RuleChoice c = walk.choice();
  // An empty choice leaves the caller's value standing, so both strings must hold their fallbacks
  // on entry.
  if (!c.facility.empty()) *facility = c.facility;
  if (!c.severity.empty()) *severity = c.severity;
}

bool selectForEventRecord(const AgentConfig& config, const std::string& logName, int eventType,
                          const std::string& defaultFacility, const std::string& defaultSeverity,
                          const std::string& text, std::string* facility, std::string* severity) {
  std::string sev = defaultSeverity;
  if (sev.empty() || common::startsWithNoCase(sev, "auto")) sev = eventTypeSeverity(logName, eventType);
  std::string fac = defaultFacility;
  // The rules run before the "disa" test, so a matching rule can enable a record whose default is
  // disabled, or suppress an enabled one. The outputs stay untouched on suppression.
  applyEventLogRules(config, logName, text, &fac, &sev);
  // Event records stop at four letters, "disa", where every other source
  // takes the five of common::isDisabledSeverity.
  if (common::startsWithNoCase(sev, "disa")) return false;
  *facility = fac;
  *severity = sev;
  return true;
}

bool applyLogFileRules(const AgentConfig& config, std::size_t logFileEntry, const std::string& line,
                       MessageSink& sink, RuleChoice* choice) {
  *choice = RuleChoice();
  const std::vector<Directive>& list = config.directives;
  // The bounds test must come first, since it guards the indexing after it.
  if (logFileEntry >= list.size() || !isDirective(list[logFileEntry], "LogFile")) {
    sink.errorReport(kCorruptLogFileBlock);
    return false;
  }
  KeywordRuleWalk walk(line);
  for (std::size_t i = logFileEntry + 1; i < list.size() && !isDirective(list[i], "LogFile"); ++i) {
    walk.feed(list[i]);
  }
  *choice = walk.choice();
  return true;
}

void applyKeywordSeverity(const std::string& line, std::string* severity) {
  // Only the whole word counts here, unlike the "auto" prefix accepted for event records.
  if (!common::equalsNoCase(*severity, "auto")) return;
  const char* chosen = "info";
  for (const auto& k : kKeywordSeverities) {
    // No early exit: if both "error" and "critical" are found, chosen becomes "error" first and
    // ends as "critical".
    if (common::textMatch(k.word, line)) chosen = k.severity;
  }
  *severity = chosen;
}

}  // namespace agent
