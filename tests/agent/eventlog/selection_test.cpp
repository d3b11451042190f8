/*
 * Checks how a message gets its facility and severity, or is dropped. The order of the directive
 * lists carries meaning: a UseSeverity or UseFacility entry opens a rule, and the MatchKeyWord
 * entries after it are its keywords. The tests take the parts one by one, event type, rules under
 * LogFile and rules under EventLog, then the whole decision for an event record, and last the
 * severity read from words in a line.
 */
#include "agent/eventlog/selection.h"

#include <gtest/gtest.h>

#include "recording_sink.h"

namespace {

using agent::AgentConfig;
using agent::Directive;

AgentConfig configOf(std::vector<Directive> directives) {
  AgentConfig c;
  c.directives = std::move(directives);
  return c;
}

// The log name changes the result for type 4: the whole name System, in any letter case, gives
// notice, while Application and the longer Systems give info. Types such as 3, 32 and -1 fall to
// debug.
TEST(EventTypeSeverity, Table) {
  const struct {
    const char* log;
    int type;
    const char* severity;
  } cases[] = {{"Application", 0, "critical"}, {"Application", 1, "error"}, {"Application", 2, "warning"},
               {"System", 4, "notice"},        {"SYSTEM", 4, "notice"},     {"Application", 4, "info"},
               {"Systems", 4, "info"},         {"Security", 8, "notice"},   {"Security", 16, "error"},
               {"Application", 3, "debug"},    {"Application", 32, "debug"}, {"Application", -1, "debug"}};
  for (const auto& c : cases) {
    EXPECT_EQ(agent::eventTypeSeverity(c.log, c.type), c.severity) << c.log << " " << c.type;
  }
}

// The rule choice through the LogFile block walk: the rules follow a LogFile
// entry at index 0.
TEST(KeywordRules, ChoosingTheBestRule) {
  const std::vector<Directive> rules = {
      {"LogFile", "x.log"},
      {"UseSeverity", "critical"}, {"MatchKeyWord", "fail"},
      {"UseSeverity", "notice"},   {"MatchKeyWord", "logon"},
      {"UseSeverity", "disabled"}, {"MatchKeyWord", "4624"},
      {"UseSeverity", "critical"}, {"MatchKeyWord", "boom"},  // ties the first critical rule
      {"UseFacility", "security"}, {"MatchKeyWord", "kwb"},
      {"usefacility", "local1"},   {"matchkeyword", "kwa"},     // names without regard to case
      {"UseFacility", "local2"},   {"LogName", "x"},          {"MatchKeyWord", "y"},
      {"UseFacility", "mail"},     {"MatchKeyWord", "q"},     {"MatchKeyWord", "z"},
      {"UseFacility", "user"},     {"MatchKeyWord", "q"},     // lower number than mail
  };
  // Severity and facility are chosen apart and in opposite directions: the more urgent severity
  // wins, with disabled ahead even of critical, but the higher facility number wins. For "logon
  // 4624 fail" three severity rules match and disabled is taken.
  const struct {
    const char* text;
    const char* facility;
    const char* severity;
  } cases[] = {
      {"logon fail", "", "critical"},
      {"logon", "", "notice"},
      {"nothing here", "", ""},
      {"logon 4624 fail", "", "disabled"},
      {"kwa and kwb", "local1", ""},  // 17 beats 4
      {"kwb", "security", ""},
      {"y", "", ""},               // that keyword belongs to no rule
      {"z", "mail", ""},           // the second keyword of a rule
      {"q", "mail", ""},           // mail 2 beats user 1
      {"boom fail", "", "critical"},
  };
  AgentConfig config = configOf(rules);
  testsupport::RecordingSink sink;
  for (const auto& c : cases) {
    agent::RuleChoice choice;
    ASSERT_TRUE(agent::applyLogFileRules(config, 0, c.text, sink, &choice));
    EXPECT_EQ(choice.facility, c.facility) << c.text;
    EXPECT_EQ(choice.severity, c.severity) << c.text;
  }
  EXPECT_TRUE(sink.errors.empty());
}

// A later rule must be strictly better to replace the one already chosen, so debug, which stands
// first, stays.
TEST(KeywordRules, TiesGoToTheFirstRuleFound) {
  // Two rules with the same severity number: "auto" and "debug" are both 7.
  AgentConfig config = configOf({{"LogFile", "x"},
                                 {"UseSeverity", "debug"}, {"MatchKeyWord", "k"},
                                 {"UseSeverity", "auto"}, {"MatchKeyWord", "k"},
                                 {"UseFacility", "auto"}, {"MatchKeyWord", "k"},  // number 10
                                 {"UseFacility", "auth"}, {"MatchKeyWord", "k"}});
  testsupport::RecordingSink sink;
  agent::RuleChoice choice;
  ASSERT_TRUE(agent::applyLogFileRules(config, 0, "k", sink, &choice));
  EXPECT_EQ(choice.severity, "debug");
  EXPECT_EQ(choice.facility, "auto");
}

TEST(KeywordRules, LogFileBlockEndsAtTheNextLogFile) {
  AgentConfig config = configOf({{"UseSeverity", "alert"}, {"MatchKeyWord", "w"},  // before the block
                                 {"LogFile", "a.log"},
                                 {"UseSeverity", "error"}, {"MatchKeyWord", "w"},
                                 {"LogFile", "b.log"},
                                 {"MatchKeyWord", "v"},  // no open rule: the LogFile entry closed it
                                 {"UseSeverity", "emergency"}, {"MatchKeyWord", "w"}});
  testsupport::RecordingSink sink;
  agent::RuleChoice choice;
  // The index counts over the whole list: a.log is entry 2 and b.log entry 5. The alert rule
  // before this block and the emergency rule after it would both outrank error, so the result
  // shows that the walk stays inside the block.
  ASSERT_TRUE(agent::applyLogFileRules(config, 2, "w v", sink, &choice));
  EXPECT_EQ(choice.severity, "error");
  ASSERT_TRUE(agent::applyLogFileRules(config, 5, "w v", sink, &choice));
  EXPECT_EQ(choice.severity, "emergency");
  // choice still holds emergency from the call before, so the empty severity shows that a call
  // clears an old result even when no rule matches.
  ASSERT_TRUE(agent::applyLogFileRules(config, 5, "v", sink, &choice));
  EXPECT_EQ(choice.severity, "");
}

TEST(KeywordRules, CorruptLogFileReference) {
  AgentConfig config = configOf({{"LogFile", "a.log"}, {"UseSeverity", "error"}, {"MatchKeyWord", "w"}});
  // The list has three entries: index 1 is in range but is no LogFile, 3 is one past the end and
  // 1000 is far outside.
  for (std::size_t entry : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
    testsupport::RecordingSink sink;
    // Filled beforehand so that the empty strings below prove that a failed call clears the
    // caller's choice.
    agent::RuleChoice choice{"x", "y"};
    EXPECT_FALSE(agent::applyLogFileRules(config, entry, "w", sink, &choice));
    EXPECT_EQ(choice.facility, "");
    EXPECT_EQ(choice.severity, "");
    EXPECT_EQ(sink.errors, std::vector<std::string>{"Log File configuration data is corrupt."});
  }
}

// All blocks whose EventLog value equals the log name count, without regard to case, and their
// matches are combined: for System, sys gives warning in the first block and again gives local3 in
// the later SYSTEM block. The LogFile entry ends that block, so the emergency rule does not touch
// System.
TEST(EventLogRules, BlocksOfTheLog) {
  AgentConfig config = configOf({
      {"EventLog", "System"},      {"UseSeverity", "warning"},  {"MatchKeyWord", "sys"},
      {"EventLog", "Application"}, {"MatchKeyWord", "app"},     // ends the System rule
      {"UseSeverity", "alert"},    {"MatchKeyWord", "app"},
      {"eventlog", "SYSTEM"},      {"UseFacility", "local3"},   {"MatchKeyWord", "again"},
      {"LogFile", "x.log"},        {"UseSeverity", "emergency"}, {"MatchKeyWord", "sys"},
  });
  const struct {
    const char* log;
    const char* text;
    const char* facility;
    const char* severity;
  } cases[] = {
      {"System", "sys app again", "local3", "warning"},
      {"system", "app", "user", "info"},
      {"Application", "sys app again", "user", "alert"},
      {"Security", "sys app again", "user", "info"},
  };
  for (const auto& c : cases) {
    // Both input and output: the values set here stay unless a rule matches, as for Security,
    // which has no block in the list.
    std::string facility = "user", severity = "info";
    agent::applyEventLogRules(config, c.log, c.text, &facility, &severity);
    EXPECT_EQ(facility, c.facility) << c.log << ": " << c.text;
    EXPECT_EQ(severity, c.severity) << c.log << ": " << c.text;
  }
}

// Rules override the default severity, and only the outcome decides whether the record is sent.
// With the default disabled, "access denied" still goes out as warning, while a disabled rule
// drops a record whose default would have let it through.
TEST(EventRecordSelection, Order) {
  const std::vector<Directive> rules = {
      {"EventLog", "Application"}, {"UseSeverity", "critical"}, {"MatchKeyWord", "fail"},
      {"UseSeverity", "notice"},   {"MatchKeyWord", "logon"},   {"UseSeverity", "disabled"},
      {"MatchKeyWord", "4624"},    {"UseSeverity", "auto"},     {"MatchKeyWord", "whatever"},
      {"EventLog", "Security"},    {"UseSeverity", "warning"},  {"MatchKeyWord", "denied"},
      {"UseFacility", "local1"},   {"MatchKeyWord", "kwa"},     {"UseFacility", "security"},
      {"MatchKeyWord", "kwb"},
  };
  // The default is recognised by its beginning, so AUTOmatic works as auto and Disa as disabled.
  // An auto that comes from a rule is passed on as it stands: type 2 with "whatever" yields auto,
  // not warning.
  const struct {
    const char* log;
    int type;
    const char* defaultSeverity;
    const char* text;
    bool sent;
    const char* facility;
    const char* severity;
  } cases[] = {
      {"Application", 2, "auto", "x", true, "user", "warning"},
      {"Application", 2, "AUTOmatic", "x", true, "user", "warning"},
      {"Application", 4, "", "x", true, "user", "info"},
      {"System", 4, "auto", "x", true, "user", "notice"},
      {"Application", 4, "error", "x", true, "user", "error"},
      {"Application", 4, "auto", "logon fail", true, "user", "critical"},
      {"Application", 4, "auto", "logon", true, "user", "notice"},
      {"Application", 4, "auto", "fail 4624 logon", false, "", ""},
      {"Application", 2, "error", "whatever", true, "user", "auto"},
      {"Security", 8, "disabled", "access granted", false, "", ""},
      {"Security", 8, "disabled", "access denied", true, "user", "warning"},
      {"Security", 8, "Disa", "access denied kwb", true, "security", "warning"},
      {"Security", 8, "info", "kwb and kwa", true, "local1", "info"},
  };
  AgentConfig config = configOf(rules);
  for (const auto& c : cases) {
    std::string facility, severity;
    bool sent = agent::selectForEventRecord(config, c.log, c.type, "user", c.defaultSeverity, c.text,
                                            &facility, &severity);
    EXPECT_EQ(sent, c.sent) << c.log << ": " << c.text;
    // After a refusal the contents of facility and severity are left open, so they are not
    // compared.
    if (!sent) continue;
    EXPECT_EQ(facility, c.facility) << c.log << ": " << c.text;
    EXPECT_EQ(severity, c.severity) << c.log << ": " << c.text;
  }
}

// A severity is replaced only if it is auto, in any letter case. Unlike the default of an event
// record it must be the whole word, so autox stays.
TEST(KeywordSeverity, Table) {
  const struct {
    const char* severity;
    const char* line;
    const char* result;
  } cases[] = {
      {"auto", "Service start failed", "error"},  // 'fail' comes after 'start'
      {"auto", "caution: disk low", "alert"},
      {"auto", "all fine", "info"},
      {"auto", "restarted", "notice"},  // no word edges
      {"AUTO", "DANGER ahead", "emergency"},
      {"auto", "", "info"},
      {"auto", "error, then debug", "error"},  // table order, not line order
      {"auto", "hazard ignored", "emergency"},
      {"error", "all fine", "error"},
      {"autox", "crash", "autox"},
  };
  for (const auto& c : cases) {
    std::string severity = c.severity;
    agent::applyKeywordSeverity(c.line, &severity);
    EXPECT_EQ(severity, c.result) << c.severity << ": " << c.line;
  }
}

}  // namespace
