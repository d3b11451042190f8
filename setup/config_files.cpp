// Configuration file steps of the agent installation.
#include "setup/config_files.h"

#include <cstdio>
#include <vector>

#include "common/text.h"
#include "platform/files.h"
#include "platform/stdio_file.h"

namespace setup {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The blank-delimited words of a line, at most `count` of them.
std::vector<std::string> firstWords(const std::string& line, std::size_t count) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (words.size() < count) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::size_t end = i;
    while (end < line.size() && !isBlank(line[end])) ++end;
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

// Reads one line up to its line feed (not kept); false at the end of the
// file. A last line without a line feed is a line too.
bool readLine(std::FILE* f, std::string* line) {
  line->clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') return true;
    line->push_back(static_cast<char>(c));
  }
  return any;
}

}  // namespace

RewriteResult rewriteDestination(const std::string& source, const std::string& target,
                                 const std::string& destination) {
  // Bytes in, bytes out: a line keeps its own line end (a carriage return
  // before the line feed stays), and no byte, Ctrl-Z included, ends the
  // reading before the end of the file.
  platform::StdioFile in(source, "rb");
  if (!in) return RewriteResult::SourceNotOpened;
  platform::StdioFile out(target, "wb");
  if (!out) return RewriteResult::TargetNotWritten;
  std::string line;
  bool written = true;
  while (readLine(in.get(), &line)) {
    const bool carriageReturn = !line.empty() && line.back() == '\r';
    if (carriageReturn) line.pop_back();
    std::vector<std::string> words = firstWords(line, 1);
    if (!words.empty() && common::equalsNoCase(words[0], "DestinationAddress")) {
      line = "DestinationAddress  " + destination;
    }
    line += carriageReturn ? "\r\n" : "\n";
    if (std::fwrite(line.data(), 1, line.size(), out.get()) != line.size()) written = false;
  }
  if (std::ferror(in.get())) written = false;
  in.close();
  if (!out.close()) written = false;
  if (!written) {
    // A scratch copy that was not written whole must never replace the
    // configuration it was copied from.
    platform::removeFile(target);
    return RewriteResult::TargetNotWritten;
  }
  return RewriteResult::Done;
}

bool configurationOutdated(const std::string& path) {
  platform::StdioFile f(path, "rb");
  if (!f) return true;
  int security = 0;
  std::string line;
  while (readLine(f.get(), &line)) {
    std::string looked;
    for (char c : line) {
      if (c != '\r') looked.push_back(c);
    }
    if (looked.size() > kOutdatedLineLook) looked.resize(kOutdatedLineLook);
    std::vector<std::string> words = firstWords(looked, 2);
    if (words.size() == 2 && common::equalsNoCase(words[0], "MatchKeyword") &&
        common::equalsNoCase(words[1], "security")) {
      ++security;
    }
  }
  return security > kOutdatedSecurityLines;
}

std::string updateAgentConfiguration(const std::string& destination) {
  for (const char* unused : {"QX-sysmsg.vista", "QX-sysmsg.vista.uni", "QX-sysmsg.uni"}) platform::removeFile(unused);
  if (!platform::fileExists("./QX-sysmsg.exe")) return std::string();
  const bool haveTemplate = platform::fileExists("QX-sysmsg.cnf-inst");
  if (!platform::fileExists("./QX-sysmsg.cnf") && haveTemplate) {
    platform::renameFile("QX-sysmsg.cnf-inst", "QX-sysmsg.cnf");
  } else if (haveTemplate && configurationOutdated("QX-sysmsg.cnf")) {
    platform::removeFile("QX-sysmsg.cnf");
    platform::renameFile("QX-sysmsg.cnf-inst", "QX-sysmsg.cnf");
  }
  switch (rewriteDestination("QX-sysmsg.cnf", "QX-sysmsg.tmp", destination)) {
    case RewriteResult::SourceNotOpened:
      return "Cannot open QX-sysmsg.cnf file.";
    case RewriteResult::TargetNotWritten:
      return "Cannot create QX-sysmsg.tmp file.";
    case RewriteResult::Done:
      break;
  }
  platform::removeFile("QX-sysmsg.cnf");
  platform::renameFile("QX-sysmsg.tmp", "QX-sysmsg.cnf");
  // A template left because the present configuration stayed is discarded.
  platform::removeFile("QX-sysmsg.cnf-inst");
  return std::string();
}

std::string updateFileMonitorConfiguration(const std::string& destination) {
  if (!platform::fileExists("./QX-fmon.exe")) return std::string();
  if (platform::fileExists("./QX-fmon.cnf")) {
    // The present file is kept as it is, destination included.
    platform::removeFile("QX-fmon.cnf-inst");
    return std::string();
  }
  switch (rewriteDestination("QX-fmon.cnf-inst", "QX-fmon.cnf", destination)) {
    case RewriteResult::SourceNotOpened:
      return "Cannot open QX-fmon.cnf-inst file.";
    case RewriteResult::TargetNotWritten:
      return "Cannot create QX-fmon.cnf file.";
    case RewriteResult::Done:
      break;
  }
  platform::removeFile("QX-fmon.cnf-inst");
  return std::string();
}

std::string updateTunnelSenderConfiguration(const std::string& destination) {
  if (!platform::fileExists("./QX-tsend.exe")) return std::string();
  if (!platform::fileExists("./QX-tsend.cnf")) platform::renameFile("QX-tsend.cnf-inst", "QX-tsend.cnf");
  platform::removeFile("QX-tsend.cnf-inst");
  switch (rewriteDestination("QX-tsend.cnf", "QX-tsend.tmp", destination)) {
    case RewriteResult::SourceNotOpened:
      // Nothing to point at the destination: the step still succeeds.
      return std::string();
    case RewriteResult::TargetNotWritten:
      return "Cannot create QX-tsend.tmp file.";
    case RewriteResult::Done:
      break;
  }
  platform::removeFile("QX-tsend.cnf");
  platform::renameFile("QX-tsend.tmp", "QX-tsend.cnf");
  return std::string();
}

}  // namespace setup
