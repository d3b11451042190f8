// The configuration writer of the remote upload.
#include "agent/config_writer.h"

#include <cstdio>

#include "common/text.h"
#include "platform/files.h"

namespace agent {

namespace {

// Reads one writer line: leading blanks (0x20 only; a tab stays) are
// skipped, the first kWriterLineMax characters up to the line feed are
// kept, the rest of the line is read and dropped. False at the end of the
// input. A last line without a line feed is a line like any other.
template <typename NextByte>
bool readWriterLine(NextByte next, std::string* line) {
  line->clear();
  int c = next();
  if (c == EOF) return false;
  while (c == ' ') c = next();
  while (c != EOF && c != '\n') {
    if (line->size() < kWriterLineMax) line->push_back(static_cast<char>(c));
    c = next();
  }
  return true;
}

}  // namespace

std::string writerLine(const std::string& line, const WriterValues& values, WriterCounts* counts) {
  // Tested in this order: "DestinationAddress" before "DestinationPort" and
  // so on, each as the start of the line without regard to case.
  if (common::startsWithNoCase(line, "DestinationAddress")) {
    ++counts->destinationAddress;
    return "DestinationAddress  " + values.destinationAddress + "\n";
  }
  if (common::startsWithNoCase(line, "DestinationPort")) {
    ++counts->destinationPort;
    return "DestinationPort     " + std::to_string(values.destinationPort) + "\n";
  }
  if (common::startsWithNoCase(line, "ListenPort")) {
    ++counts->listenPort;
    return "ListenPort          " + std::to_string(kUploadedListenPort) + "\n";
  }
  if (common::startsWithNoCase(line, "ListenAuthMode")) {
    ++counts->listenAuthMode;
    return "ListenAuthMode      " + std::to_string(values.listenAuthMode) + "\n";
  }
  if (common::startsWithNoCase(line, "ListenPassKey")) {
    ++counts->listenPassKey;
    return "ListenPassKey       " + values.listenPassKey + "\n";
  }
  return line + "\n";
}

std::string rewriteConfigurationText(const std::string& text, const WriterValues& values, WriterCounts* counts) {
  std::size_t pos = 0;
  auto next = [&]() -> int {
    return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : EOF;
  };
  std::string out;
  std::string line;
  while (readWriterLine(next, &line)) out += writerLine(line, values, counts);
  return out;
}

bool runConfigurationWriter(const std::string& path, const WriterValues& values) {
  const std::string tmpPath = path + "_tmp";
  // Text mode on both files, as the configuration is read and written
  // everywhere else: on win32 line ends are carriage return and line feed.
  std::FILE* in = std::fopen(path.c_str(), "r");
  if (!in) return false;
  std::FILE* out = std::fopen(tmpPath.c_str(), "w");
  if (!out) {
    std::fclose(in);
    return false;
  }
  WriterCounts counts;
  std::string line;
  bool written = true;
  while (readWriterLine([in] { return std::getc(in); }, &line)) {
    std::string stored = writerLine(line, values, &counts);
    if (std::fwrite(stored.data(), 1, stored.size(), out) != stored.size()) written = false;
  }
  std::fclose(in);
  if (std::fclose(out) != 0) written = false;
  // A disk that filled up while writing counts as a failure too, so a cut
  // file never replaces the upload's checked one.
  if (!counts.acceptable() || !written) {
    platform::removeFile(tmpPath);
    return false;
  }
  platform::removeFile(path);
  return platform::renameFile(tmpPath, path);
}

}  // namespace agent
