// The configuration tool's validator of QX-sysmsg.cnf texts: the
// normalised rewrite, the line checks and the duplicate check. The first
// fault refuses the text with a fault text and a hint; the caller shows
// them in the validator box (message_boxes.h).
//
// The text functions work on a configuration held in memory, so that tests
// and fuzz targets need no files; validateFile is the same on a file, which
// it leaves in its normalised form once the rewrite has succeeded.
#pragma once

#include <string>
#include <vector>

namespace configtool {

struct Verdict {
  bool accepted = true;
  std::string fault;  // empty when accepted
  std::string hint;

  static Verdict accept() { return Verdict(); }
  static Verdict refuse(std::string fault, std::string hint) { return Verdict{false, std::move(fault), std::move(hint)}; }
};

// The lines of a configuration text as the validator reads them: a line
// ends at a line feed or at the end of the text, carriage returns are
// dropped, and at most 1000 characters of a line are kept.
std::vector<std::string> configLines(const std::string& text);

// Stage 1: the normalised rewrite of the lines. On success *normalised
// holds the new text, every line followed by a line feed.
Verdict rewriteText(const std::string& text, std::string* normalised);
// Stage 2: the line checks of a rewritten text, and the end checks.
Verdict checkLines(const std::string& normalised);
// Stage 3: every EventLog, LogFile and LogName line must be unique.
Verdict checkDuplicates(const std::string& normalised);

// All three stages. *normalised is set whenever stage 1 succeeded, also
// when a later stage refuses the text; otherwise it is left empty.
Verdict validateText(const std::string& text, std::string* normalised);

// All three stages on a file, rewritten in place through `path + "_temp"`.
// The file keeps its normalised form once stage 1 has succeeded.
Verdict validateFile(const std::string& path);

}  // namespace configtool
