// The configuration list of QX-tsend.cnf: ordered name/value entries, names
// compared exactly, the last value of a name winning; and the reader that
// builds it from the file's text.
//
// The reader's rules are the tunnel sender's own (they differ from the
// agent's): no comment syntax, a name alone on its line is ignored, and a
// value on a last line without a line feed is kept as it stands.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tsend {

constexpr std::size_t kConfigNameMax = 78;
constexpr std::size_t kConfigValueMax = 498;

class ConfigList {
 public:
  // Replaces the value of a name that is present, else appends the entry.
  void set(const std::string& name, const std::string& value);
  // The value, or an empty text when the name is absent.
  std::string get(const std::string& name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
  // Name -> position in entries_, so that a large file of garbage (every
  // word a new name) is read in n log n, not n squared.
  std::map<std::string, std::size_t> index_;
};

// Adds the entries of a configuration text to *list.
void readConfigText(const std::string& text, ConfigList* list);

enum class ConfigFileResult { Read, Missing, Unreadable };

// Reads a configuration file into *list (left as it is unless Read).
ConfigFileResult readConfigFile(const std::string& path, ConfigList* list);

}  // namespace tsend
