// Choosing the facility and the severity of a forwarded message: the event
// type severity, the keyword rules of the EventLog and LogFile blocks, and
// the keyword-to-severity table for "auto" log-file lines.
//
// A keyword rule is a UseFacility or UseSeverity entry of the directive list
// with the MatchKeyWord entries that directly follow it. Among the rules
// whose keywords are found in a text, the highest facility number and the
// most severe severity win ("disabled", -1, beats every other severity);
// ties go to the first rule in list order.
#pragma once

#include <cstddef>
#include <string>

#include "agent/config/config.h"
#include "agent/output/message_sink.h"

namespace agent {

// Windows event types as the event log records them.
constexpr int kEventTypeSuccess = 0;
constexpr int kEventTypeError = 1;
constexpr int kEventTypeWarning = 2;
constexpr int kEventTypeInformation = 4;
constexpr int kEventTypeAuditSuccess = 8;
constexpr int kEventTypeAuditFailure = 16;

// The winners of a rule walk; a kind without winner is empty.
struct RuleChoice {
  std::string facility;
  std::string severity;
};

// Walks keyword rules entry by entry. Feed every entry of the source's
// blocks in list order; call interrupt() for an entry outside them (it
// closes an open rule just as a non-MatchKeyWord entry does).
class KeywordRuleWalk {
 public:
  explicit KeywordRuleWalk(const std::string& text) : text_(text) {}
  void feed(const Directive& entry);
  void interrupt() { open_ = Open::None; }
  RuleChoice choice() const;

 private:
  enum class Open { None, Facility, Severity };
  const std::string& text_;
  Open open_ = Open::None;
  std::string value_;      // value of the open rule
  int bestFacility_ = -1;  // below every facility number
  int bestSeverity_ = 8;   // above every severity number
  std::string facility_;
  std::string severity_;
};

// The severity that a Windows event type gives; information is "notice" in
// the log named "System" (without regard to case), "info" elsewhere.
std::string eventTypeSeverity(const std::string& logName, int eventType);

// The keyword rules of the EventLog blocks of logName applied to an event
// text: *facility and *severity are each replaced by their winner, if any.
void applyEventLogRules(const AgentConfig& config, const std::string& logName, const std::string& text,
                        std::string* facility, std::string* severity);

// Facility and severity of one event record, in the agent's order: the
// default severity ("auto..." or empty: the event type severity), the
// severity rules, the default facility, the facility rules. Returns false
// when the record is not to be sent (the severity begins with "disa"). A
// winning "auto" stays "auto"; the send operation gives it number 7.
bool selectForEventRecord(const AgentConfig& config, const std::string& logName, int eventType,
                          const std::string& defaultFacility, const std::string& defaultSeverity,
                          const std::string& text, std::string* facility, std::string* severity);

// The keyword rules of a LogFile block applied to a line. logFileEntry is
// the index in config.directives of the block's LogFile entry. When that
// entry is not a LogFile entry, the error report "Log File configuration
// data is corrupt." is made and the result is false (*choice empty).
bool applyLogFileRules(const AgentConfig& config, std::size_t logFileEntry, const std::string& line,
                       MessageSink& sink, RuleChoice* choice);

// The keyword-to-severity table: when *severity is "auto" (without regard
// to case), it becomes the severity of the last table word found in the
// line by text match, or "info" when none is found. Otherwise unchanged.
void applyKeywordSeverity(const std::string& line, std::string* severity);

}  // namespace agent
