// Syslog facility and severity names: the two tables, the normalisation of
// configured values into table names, validity, and the names' numbers.
// Priority = facility number * 8 + severity number.
#pragma once

#include <string>

namespace common {

// What the normalisation rules return for a value they cannot place.
extern const char* const kInvalidName;  // "INVALID"

// The 27 facility names in table order ("kernel" ... "other", "auto", "disabled").
constexpr int kFacilityNameCount = 27;
extern const char* const kFacilityNames[kFacilityNameCount];

// The 10 severity names in search order ("debug" ... "emergency", "auto", "disabled").
constexpr int kSeverityNameCount = 10;
extern const char* const kSeverityNames[kSeverityNameCount];

std::string normalizeFacility(const std::string& value);
std::string normalizeSeverity(const std::string& value);

// One of the 27 facility names, compared exactly.
bool isValidFacility(const std::string& name);
// Begins with "disab" (without regard to case) or is one of the 10 names exactly.
bool isValidSeverity(const std::string& name);

// A severity that sends nothing: it begins with "disab", without regard to
// case ("disabled", "Disab", "DISABLED!").
bool isDisabledSeverity(const std::string& name);

int facilityNumber(const std::string& name);
// -1 for "disabled"; 7 for "auto" and for anything unknown.
int severityNumber(const std::string& name);

// The name with a facility number 0..24 or a severity number 0..7 (empty outside).
std::string facilityName(int number);
std::string severityName(int number);

}  // namespace common
