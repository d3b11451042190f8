// The configuration writer of the remote upload.
#include "agent/remote/config_writer.h"

#include <cstdio>

#include "agent/config/config_reader.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/stdio_file.h"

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

enum class Protected { None, DestinationAddress, DestinationPort, ListenPort, ListenAuthMode, ListenPassKey };

// The stored form of a protected line, without its line feed.
std::string ownLine(Protected kind, const WriterValues& values) {
  switch (kind) {
    case Protected::DestinationAddress:
      return "DestinationAddress  " + values.destinationAddress;
    case Protected::DestinationPort:
      return "DestinationPort     " + std::to_string(values.destinationPort);
    case Protected::ListenPort:
      return "ListenPort          " + std::to_string(kUploadedListenPort);
    case Protected::ListenAuthMode:
      return "ListenAuthMode      " + std::to_string(values.listenAuthMode);
    case Protected::ListenPassKey:
      return "ListenPassKey       " + values.listenPassKey;
    case Protected::None:
      break;
  }
  return std::string();
}

void count(Protected kind, WriterCounts* counts) {
  switch (kind) {
    case Protected::DestinationAddress:
      ++counts->destinationAddress;
      break;
    case Protected::DestinationPort:
      ++counts->destinationPort;
      break;
    case Protected::ListenPort:
      ++counts->listenPort;
      break;
    case Protected::ListenAuthMode:
      ++counts->listenAuthMode;
      break;
    case Protected::ListenPassKey:
      ++counts->listenPassKey;
      break;
    case Protected::None:
      break;
  }
}

// The kind of a line by its start, as the writer tests it: in this order,
// without regard to case.
Protected kindByStart(const std::string& line) {
  if (common::startsWithNoCase(line, "DestinationAddress")) return Protected::DestinationAddress;
  if (common::startsWithNoCase(line, "DestinationPort")) return Protected::DestinationPort;
  if (common::startsWithNoCase(line, "ListenPort")) return Protected::ListenPort;
  if (common::startsWithNoCase(line, "ListenAuthMode")) return Protected::ListenAuthMode;
  if (common::startsWithNoCase(line, "ListenPassKey")) return Protected::ListenPassKey;
  return Protected::None;
}

// The kind of a directive by its whole name, as the reader compares it.
Protected kindByName(const std::string& name) {
  if (common::equalsNoCase(name, "DestinationAddress")) return Protected::DestinationAddress;
  if (common::equalsNoCase(name, "DestinationPort")) return Protected::DestinationPort;
  if (common::equalsNoCase(name, "ListenPort")) return Protected::ListenPort;
  if (common::equalsNoCase(name, "ListenAuthMode")) return Protected::ListenAuthMode;
  if (common::equalsNoCase(name, "ListenPassKey")) return Protected::ListenPassKey;
  return Protected::None;
}

}  // namespace

std::string writerLine(const std::string& line, const WriterValues& values, WriterCounts* counts) {
  Protected kind = kindByStart(line);
  if (kind == Protected::None) return line + "\n";
  count(kind, counts);
  return ownLine(kind, values) + "\n";
}

std::string protectDirectiveLines(const std::string& stored, const WriterValues& values, bool* unicode,
                                  WriterCounts* counts) {
  // The reader takes one directive after another from the line; a
  // protected one is replaced by the agent's line, which ends with a line
  // feed of its own, so the rest of a cut line is read after it exactly as
  // it was before.
  bool readerUnicode = *unicode;
  DirectiveReader reader(stored, readerUnicode);
  std::string out;
  std::size_t copied = 0;
  std::string name;
  std::string value;
  while (reader.next(&name, &value)) {
    Protected kind = kindByName(name);
    if (kind != Protected::None) {
      out.append(stored, copied, reader.directiveStart() - copied);
      out += ownLine(kind, values) + "\n";
      copied = reader.directiveEnd();
      count(kind, counts);
    }
    // The reader narrows its white-space set from the line after a Unicode
    // line on; a comment line named "#Unicode" does not count.
    if (common::equalsNoCase(name, "Unicode")) readerUnicode = true;
  }
  out.append(stored, copied, std::string::npos);
  *unicode = readerUnicode;
  return out;
}

std::string rewriteConfigurationText(const std::string& text, const WriterValues& values, WriterCounts* counts) {
  std::size_t pos = 0;
  auto next = [&]() -> int {
    return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : EOF;
  };
  std::string out;
  std::string line;
  bool unicode = values.unicode;
  WriterCounts byStart;
  while (readWriterLine(next, &line)) {
    out += protectDirectiveLines(writerLine(line, values, &byStart), values, &unicode, counts);
  }
  return out;
}

bool runConfigurationWriter(const std::string& path, const WriterValues& values) {
  const std::string tmpPath = path + "_tmp";
  // Text mode on both files, as the configuration is read and written
  // everywhere else: on win32 line ends are carriage return and line feed.
  platform::StdioFile in(path, "r");
  if (!in) return false;
  platform::StdioFile out(tmpPath, "w");
  if (!out) return false;
  WriterCounts counts;
  WriterCounts byStart;  // every line counted here is counted again by its directive
  bool unicode = values.unicode;
  std::string line;
  bool written = true;
  while (readWriterLine([&in] { return std::getc(in.get()); }, &line)) {
    std::string stored = protectDirectiveLines(writerLine(line, values, &byStart), values, &unicode, &counts);
    if (!platform::writeToFile(out.get(), stored.data(), stored.size())) written = false;
  }
  in.close();
  if (!out.close()) written = false;
  // A disk that filled up while writing counts as a failure too, so a cut
  // file never replaces the upload's checked one.
  if (!counts.acceptable() || !written) {
    platform::removeFile(tmpPath);
    return false;
  }
  return platform::renameFile(tmpPath, path);
}

}  // namespace agent
