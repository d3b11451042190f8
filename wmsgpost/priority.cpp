/*
 * Turns facility and severity texts into syslog numbers and supplies the lists those texts are
 * picked from. Both lookups ignore case, try a fixed table in order and fall back to a default, so
 * no text is rejected. A key's position in its table is the number returned.
 */
#include "wmsgpost/priority.h"

#include "common/text.h"

namespace wmsgpost {
namespace {

// The first three letters of facilities 0 to 15. "loc" is Lock (9): the
// Local facilities are matched by their whole names before these.
const char* const kFacilityKeys[] = {"ker", "use", "mai", "sys", "sec", "int", "pri", "new",
                                     "net", "loc", "aut", "ftp", "ntp", "aud", "ale", "clo"};
// Indexed by severity number, the reverse of severityItems(): "Info" is second in that list but
// gives 6.
const char* const kSeverityKeys[] = {"eme", "ale", "cri", "err", "war", "not", "inf", "deb"};

constexpr int kDefaultFacility = 1;
constexpr int kDefaultSeverity = 7;
constexpr int kFirstLocalFacility = 16;
constexpr std::string::size_type kKeyLength = 3;

}  // namespace

const std::vector<std::string>& facilityItems() {
  static const std::vector<std::string> items = {
      "Kernel",  "User",   "Mail",   "System", "Security", "Internal", "Printer", "News",
      "Network", "Lock",   "Auth",   "FTP",    "NTP",      "Audit",    "Alert",   "Clock",
      "Local0",  "Local1", "Local2", "Local3", "Local4",   "Local5",   "Local6",  "Local7"};
  return items;
}

const std::vector<std::string>& severityItems() {
  static const std::vector<std::string> items = {"Debug", "Info",     "Notice", "Warning",
                                                 "Error", "Critical", "Alert",  "Emergency"};
  return items;
}

int facilityNumber(const std::string& text) {
  // Whole names go first, since "Local3" cut to "loc" would match Lock and give 9 instead of 19.
  for (int i = 0; i < 8; ++i) {
    if (common::equalsNoCase(text, "local" + std::to_string(i))) return kFirstLocalFacility + i;
  }
  // An empty or shorter text is no error here; it matches no key.
  std::string key = text.substr(0, kKeyLength);
  for (int i = 0; i < 16; ++i) {
    if (common::equalsNoCase(key, kFacilityKeys[i])) return i;
  }
  return kDefaultFacility;
}

int severityNumber(const std::string& text) {
  std::string key = text.substr(0, kKeyLength);
  for (int i = 0; i < 8; ++i) {
    if (common::equalsNoCase(key, kSeverityKeys[i])) return i;
  }
  return kDefaultSeverity;
}

}  // namespace wmsgpost
