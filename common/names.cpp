/*
 * Turns configured facility and severity values into table names, and names into syslog numbers
 * and back. A configured value is tried as a number first and then as a search pattern; the
 * resulting table name can be tested for validity or turned into its number. Nothing here changes
 * state, but several tables are read by position, so their entries cannot be moved freely.
 */
#include "common/names.h"

#include "common/match.h"
#include "common/text.h"

namespace common {

const char* const kInvalidName = "INVALID";

// The index is the facility number for the first 25 entries; "auto" and "disabled" stand last and
// have no number of their own.
const char* const kFacilityNames[kFacilityNameCount] = {
    "kernel", "user",   "mail",   "system", "security", "internal", "printer", "news",   "network",
    "lock",   "auth",   "ftp",    "ntp",    "audit",    "alert",    "clock",   "local0", "local1",
    "local2", "local3", "local4", "local5", "local6",   "local7",   "other",   "auto",   "disabled"};

namespace {

// The patterns behind the facility number rule, by number 0..24.
const char* const kFacilityPatterns[25] = {
    "ker", "use", "mai", "sys", "sec", "int", "pri", "new", "net", "lock", "aut", "ftp", "ntp",
    "aud", "ale", "clo", "l*0", "l*1", "l*2", "l*3", "l*4", "l*5", "l*6", "l*7", "oth"};

// Severity names by number 0..7, and their three-letter keys.
const char* const kSeverityByNumber[8] = {"emergency", "alert",  "critical", "error",
                                          "warning",   "notice", "info",     "debug"};
const char* const kSeverityKeys[8] = {"eme", "ale", "cri", "err", "war", "not", "inf", "deb"};

}  // namespace

// Search order, not number order: "error" is index 4 here but severity number 3.
const char* const kSeverityNames[kSeverityNameCount] = {
    "debug", "info", "notice", "warning", "error", "critical", "alert", "emergency", "auto", "disabled"};

std::string normalizeFacility(const std::string& value) {
  if (isInteger(value)) {
    int n = toInt(value);
    // "other" (24) can be given by name only.
    return (n >= 0 && n <= 23) ? kFacilityNames[n] : kInvalidName;
  }
  // The value is the pattern and the first hit wins, so "sec" gives "security" and "l*3" gives
  // "local3".
  for (const char* name : kFacilityNames) {
    if (keywordMatch(value.c_str(), name)) return name;
  }
  return kInvalidName;
}

std::string normalizeSeverity(const std::string& value) {
  if (isInteger(value)) {
    int n = toInt(value);
    if (n > 7) return kInvalidName;
    if (n < 0) return "disabled";
    return kSeverityByNumber[n];
  }
  if (startsWithNoCase(value, "dis")) return "disabled";
  for (const char* name : kSeverityNames) {
    if (keywordMatch(value.c_str(), name)) return name;
  }
  return kInvalidName;
}

bool isValidFacility(const std::string& name) {
  for (const char* n : kFacilityNames) {
    if (name == n) return true;
  }
  return false;
}

bool isDisabledSeverity(const std::string& name) { return startsWithNoCase(name, "disab"); }

bool isValidSeverity(const std::string& name) {
  if (isDisabledSeverity(name)) return true;
  for (const char* n : kSeverityNames) {
    if (name == n) return true;
  }
  return false;
}

int facilityNumber(const std::string& name) {
  // Tested first because "clockd" contains "lock", and the patterns would give 9.
  if (startsWithNoCase(name, "clo")) return 15;
  if (startsWithNoCase(name, "uuc")) return 8;
  // Exact names come before the patterns because those overlap: "printer" contains "int" and would
  // otherwise give 5 instead of 6.
  for (int i = 0; i <= 24; ++i) {
    if (equalsNoCase(name, kFacilityNames[i])) return i;
  }
  for (int i = 0; i <= 24; ++i) {
    if (keywordMatch(kFacilityPatterns[i], name.c_str())) return i;
  }
  return 1;
}

int severityNumber(const std::string& name) {
  if (isDisabledSeverity(name)) return -1;
  // Three letters decide, so "warn" gives 4; shorter names fall through to 7.
  if (name.size() >= 3) {
    std::string first3 = name.substr(0, 3);
    for (int i = 0; i < 8; ++i) {
      if (equalsNoCase(first3, kSeverityKeys[i])) return i;
    }
  }
  return 7;
}

std::string facilityName(int number) {
  return (number >= 0 && number <= 24) ? kFacilityNames[number] : std::string();
}

std::string severityName(int number) {
  return (number >= 0 && number <= 7) ? kSeverityByNumber[number] : std::string();
}

}  // namespace common
