#include "tsend/config_list.h"

#include <algorithm>

#include "common/text_file.h"
#include "platform/files.h"

namespace tsend {

void ConfigList::set(const std::string& name, const std::string& value) {
  auto found = index_.find(name);
  if (found != index_.end()) {
    entries_[found->second].second = value;
    return;
  }
  index_.emplace(name, entries_.size());
  entries_.emplace_back(name, value);
}

std::string ConfigList::get(const std::string& name) const {
  auto found = index_.find(name);
  return found == index_.end() ? std::string() : entries_[found->second].second;
}

namespace {

bool isWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

void readConfigText(const std::string& raw, ConfigList* list) {
  // The file is read as text: a carriage return directly before a line
  // feed is part of the line end, so "Name\r\n" is a name alone on its line.
  const std::string text = common::dropCarriageReturnsBeforeLineFeeds(raw);

  const std::size_t end = text.size();
  std::size_t pos = 0;
  for (;;) {
    while (pos < end && isWhite(text[pos])) ++pos;
    if (pos == end) return;
    const std::size_t nameStart = pos;
    while (pos < end && !isWhite(text[pos])) ++pos;
    const std::string name = text.substr(nameStart, std::min(pos - nameStart, kConfigNameMax));
    if (pos == end) return;  // a name alone at the end of the file
    if (text[pos] == '\n') {  // a name alone on its line
      ++pos;
      continue;
    }
    while (pos < end && isWhite(text[pos]) && text[pos] != '\n') ++pos;
    const std::size_t valueStart = pos;
    while (pos < end && text[pos] != '\n') ++pos;
    std::string value = text.substr(valueStart, std::min(pos - valueStart, kConfigValueMax));
    if (pos == end) {
      // The last line, ended by the end of the file: kept as it stands.
      list->set(name, value);
      return;
    }
    ++pos;  // the line feed
    while (!value.empty() && isWhite(value.back())) value.pop_back();
    list->set(name, value);
  }
}

ConfigFileResult readConfigFile(const std::string& path, ConfigList* list) {
  if (!platform::fileExists(path)) return ConfigFileResult::Missing;
  std::string text;
  if (!common::readWholeFile(path, &text)) return ConfigFileResult::Unreadable;
  readConfigText(text, list);
  return ConfigFileResult::Read;
}

}  // namespace tsend
