/*
 * Finds a start value for the destination by reading an agent configuration file in the program's
 * folder. The file is chosen by existence alone, then scanned line by line until a
 * DestinationAddress entry turns up. Each way of finding nothing ends in the same loopback
 * address.
 */
#include "wmsgpost/default_destination.h"

#include <cstdio>

#include "common/line_reader.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/stdio_file.h"

namespace wmsgpost {
namespace {

const char kFallbackDestination[] = "127.0.0.1";
const char* const kConfigurationNames[] = {"TQ-sysmsg.cnf", "TZ-sysmsg.cnf"};
constexpr std::size_t kLineChars = 98;

// The first two white-space separated words of a line.
int firstTwoWords(const std::string& line, std::string* first, std::string* second) {
  std::string* words[] = {first, second};
  int found = 0;
  std::size_t i = 0;
  while (found < 2) {
    while (i < line.size() && common::isWhiteSpace(line[i], false)) ++i;
    if (i == line.size()) break;
    std::size_t start = i;
    while (i < line.size() && !common::isWhiteSpace(line[i], false)) ++i;
    *words[found++] = line.substr(start, i - start);
  }
  return found;
}

}  // namespace

std::string programFolder(const std::string& programFile) {
  std::string path = programFile;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // Searched after the conversion, so "C:\a\b.exe" gives "C:/a".
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string defaultDestination(const std::string& programFile) {
  std::string folder = programFolder(programFile);
  std::string file;
  for (const char* name : kConfigurationNames) {
    std::string candidate = folder + "/" + name;
    if (platform::fileExists(candidate)) {
      file = candidate;
      break;
    }
  }
  if (file.empty()) return kFallbackDestination;
  platform::StdioFile in(file, "r");
  // A file that exists but cannot be opened leads to the fallback; the second name is not tried.
  if (!in) return kFallbackDestination;
  common::LineRules rules;
  rules.maxChars = kLineChars;
  rules.takeUnterminatedLast = false;
  // Stays in place when the file ends without a matching line, or when the name stands there
  // without a value.
  std::string destination = kFallbackDestination;
  std::string line;
  while (common::readLine(in.get(), rules, &line) == common::LineResult::Line) {
    std::string name, value;
    if (firstTwoWords(line, &name, &value) == 2 && common::equalsNoCase(name, "DestinationAddress")) {
      destination = value;
      break;
    }
  }
  return destination;
}

}  // namespace wmsgpost
