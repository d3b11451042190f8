// Block lookups over the directive list.
#include "agent/config/config.h"

#include "common/text.h"

namespace agent {

bool isDirective(const Directive& d, const char* name) { return common::equalsNoCase(d.name, name); }

namespace {

// The value of the first `directive` entry inside the EventLog blocks of
// logName. A block runs from an EventLog entry naming the log up to the next
// EventLog entry with another value, the next LogFile entry, or the end.
bool firstInEventLogBlocks(const AgentConfig& config, const std::string& logName, const char* directive,
                           std::string* value) {
  bool inBlock = false;
  for (const Directive& d : config.directives) {
    if (isDirective(d, "EventLog")) {
      inBlock = common::equalsNoCase(d.value, logName);
      continue;
    }
    if (isDirective(d, "LogFile")) {
      inBlock = false;
      continue;
    }
    if (inBlock && isDirective(d, directive)) {
      *value = d.value;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string AgentConfig::eventLogDefaultFacility(const std::string& logName) const {
  std::string v;
  firstInEventLogBlocks(*this, logName, "DefaultFacility", &v);
  return v;
}

std::string AgentConfig::eventLogDefaultSeverity(const std::string& logName) const {
  std::string v;
  firstInEventLogBlocks(*this, logName, "DefaultSeverity", &v);
  return v;
}

std::string AgentConfig::eventLogEncoding(const std::string& logName) const {
  std::string v;
  if (!firstInEventLogBlocks(*this, logName, "Encoding", &v)) v = "default";
  return v;
}

}  // namespace agent
