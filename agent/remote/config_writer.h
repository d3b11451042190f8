// The configuration writer of the remote upload: an uploaded configuration
// keeps every line as sent (without its leading blanks) except the lines
// that name the destination and the listen settings, which always carry the
// agent's own values, so an upload cannot cut the agent off from its
// receiver or from its administrator.
//
// Those lines are found twice: by the start of each line, and then by the
// configuration reader's own line reading over what is stored (any white
// space before a name, a line cut after 254 characters of its value and
// its rest read as a new line). Every line the reader will take as one of
// the five directives carries the agent's value.
#pragma once

#include <cstddef>
#include <string>

namespace agent {

// The listen port that every uploaded ListenPort line is given, whatever
// the agent's current ListenPort.
constexpr int kUploadedListenPort = 55514;
// Characters of a line that the writer keeps (after its leading blanks).
constexpr std::size_t kWriterLineMax = 490;

// The agent's own values that the writer puts into the uploaded file.
struct WriterValues {
  std::string destinationAddress;
  int destinationPort = 0;
  int listenAuthMode = 3;
  std::string listenPassKey;
  bool unicode = false;  // the agent's Unicode mode: the reader's white-space set
};

// How many lines of each rewritten kind a file held.
struct WriterCounts {
  int destinationAddress = 0;
  int destinationPort = 0;
  int listenPort = 0;
  int listenAuthMode = 0;
  int listenPassKey = 0;

  // Exactly one destination address and port line, at most one of the others.
  bool acceptable() const {
    return destinationAddress == 1 && destinationPort == 1 && listenPort <= 1 && listenAuthMode <= 1 &&
           listenPassKey <= 1;
  }
};

// One line as the writer stores it (line feed included): `line` is what
// was read after the leading blanks, already cut to kWriterLineMax. Counts
// the rewritten kinds in *counts.
std::string writerLine(const std::string& line, const WriterValues& values, WriterCounts* counts);

// Gives every directive line of `stored` (one line the writer stores, line
// feed included) that the reader takes as one of the five directives the
// agent's value, and counts them in *counts. *unicode is the reader's
// Unicode mode before the line and is updated by a Unicode line.
std::string protectDirectiveLines(const std::string& stored, const WriterValues& values, bool* unicode,
                                  WriterCounts* counts);

// The writer over a whole text, for callers that hold it in memory.
std::string rewriteConfigurationText(const std::string& text, const WriterValues& values, WriterCounts* counts);

// Rewrites the file `path` in place through path + "_tmp", streaming line by
// line. True when the file was acceptable and now holds the rewritten text;
// otherwise "_tmp" is removed and `path` is left as it was.
bool runConfigurationWriter(const std::string& path, const WriterValues& values);

}  // namespace agent
