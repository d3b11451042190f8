// The server edition's file work.
#include "setup/server_files.h"

#include <cstdio>

#include "common/text.h"
#include "platform/files.h"
#include "platform/stdio_file.h"
#include "setup/server_choices.h"

namespace setup {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A line without its line end ("\n" or "\r\n"), and that end.
std::string body(const std::string& line) {
  // "\n" must come off before "\r" is looked for: "ab\r\n" goes from 4 characters to 3, then to 2.
  std::size_t n = line.size();
  if (n > 0 && line[n - 1] == '\n') --n;
  if (n > 0 && line[n - 1] == '\r') --n;
  return line.substr(0, n);
}
// Cuts where body stops, so the two parts joined give the line back unchanged. A last line without
// a line end gives an empty text, which callers test for.
std::string ending(const std::string& line) { return line.substr(body(line).size()); }

}  // namespace

bool writeWholeFile(const std::string& path, const std::string& content) {
  platform::ReplacingFileWriter out;
  if (!out.open(path, false)) return false;
  // The && keeps commit from running after a failed write, so a partial copy does not replace the
  // file.
  return out.write(content.data(), content.size()) && out.commit();
}

CopyResult copyWholeFile(const std::string& source, const std::string& target) {
  platform::StdioFile in(source, "rb");
  if (!in) return CopyResult::SourceNotOpened;
  std::string content;
  char buffer[8192];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) content.append(buffer, n);
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart and must
  // be asked while the stream is still open. A read error is reported as TargetNotWritten, because
  // the target is then left alone.
  const bool readWhole = !std::ferror(in.get());
  in.close();
  if (!readWhole || !writeWholeFile(target, content)) return CopyResult::TargetNotWritten;
  return CopyResult::Done;
}

// An existing target stays as it is, which keeps settings already in place. The result of the copy
// is dropped, so callers do not learn of a failure.
void copyIfMissing(const std::string& source, const std::string& target) {
  if (platform::fileExists(source) && !platform::fileExists(target)) copyWholeFile(source, target);
}

// Binary mode keeps each "\r", so the lines joined give the file back byte for byte: "a\r\nb"
// becomes "a\r\n" and "b". A read error also returns false, with the lines read so far left in the
// vector.
bool readLinesKeepingEnds(const std::string& path, std::vector<std::string>* lines) {
  lines->clear();
  platform::StdioFile f(path, "rb");
  if (!f) return false;
  std::string line;
  int c;
  while ((c = std::fgetc(f.get())) != EOF) {
    line.push_back(static_cast<char>(c));
    if (c == '\n') {
      lines->push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines->push_back(line);
  return !std::ferror(f.get());
}

// A run of blanks and tabs counts as one separator. A blank line gives no words, so callers must
// test the count before they index.
std::vector<std::string> lineWords(const std::string& line) {
  const std::string text = body(line);
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i >= text.size()) break;
    std::size_t end = i;
    while (end < text.size() && !isBlank(text[end])) ++end;
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

// The server's web application names these; they are kept in one table
// here so that a new release changes only the table.
const ReplacedProgram kReplacedWebPrograms[7] = {
    {"vm-report.exe", "vm-report2.exe"},   {"vm-search.exe", "vm-search2.exe"}, {"vm-alerts.exe", "vm-alerts2.exe"},
    {"vm-threads.exe", "vm-threads2.exe"}, {"vm-device.exe", "vm-device2.exe"}, {"vm-users.exe", "vm-users2.exe"},
    {"vm-dash.exe", "vm-dash2.exe"},
};
const char* const kRetiredWebPrograms[2] = {"vm-debug.exe", "vm-convert.exe"};

void cleanUpWebPrograms() {
  const std::string folder = std::string(kWebProgramFolder) + "/";
  for (const ReplacedProgram& p : kReplacedWebPrograms) {
    // The outdated program goes only when its replacement is in the folder, so a folder without
    // the newer program keeps the old one. The retired programs below are removed without such a
    // test.
    if (platform::fileExists(folder + p.replacement)) platform::removeFile(folder + p.outdated);
  }
  for (const char* retired : kRetiredWebPrograms) platform::removeFile(folder + retired);
}

void runServerPreparations(SetupState& state, platform::Clock& clock) {
  cleanUpWebPrograms();
  if (platform::fileExists("../config/actions.cnf")) {
    // The counter lives in the state and is passed by address, so its value after the last new
    // identifier is kept there.
    renumberActions("../config/actions.cnf", "../config/actions.tmp", clock, &state.recordCounter);
  }
  chooseDefaultEncoding(state);
}

// On 5 March at 14:07:09 with counter 7 the result is "AC0305140709007". The counter tells apart
// identifiers made within the same second; from 1000 on it takes four digits.
std::string actionIdentifier(platform::Clock& clock, int counter) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%3.3d", counter);
  return "AC" + platform::formatTime("%m%d%H%M%S", clock.localTime(clock.now())) + digits;
}

void renumberActions(const std::string& path, const std::string& scratch, platform::Clock& clock, int* counter) {
  std::vector<std::string> lines;
  if (!readLinesKeepingEnds(path, &lines)) return;
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> words = lineWords(lines[i]);
    // This test must come first: a record that already has its identifier would also pass the
    // ten-word test below and get a second one in front, losing words at its end.
    if (words.size() >= 11 && common::startsWithNoCase(words[0], "AC")) {
      out += lines[i];
    } else if (words.size() >= 10) {
      std::string record = actionIdentifier(clock, (*counter)++);
      for (std::size_t w = 0; w < 10; ++w) record += " " + words[w];
      // The line keeps its own line end; a last line without one gets one,
      // so that the record's two text lines never join it.
      const std::string end = ending(lines[i]);
      out += record + (end.empty() ? "\n" : end);
    } else {
      // Drops this one line only. The copy of two text lines below is skipped too, so the next
      // line is itself tested as a record.
      continue;
    }
    // The record's two text lines.
    for (int k = 0; k < 2 && i + 1 < lines.size(); ++k) out += lines[++i];
  }
  // The records are replaced only by a scratch copy written whole.
  // The rename replaces the file in one step, so it is never missing.
  if (!writeWholeFile(scratch, out)) return;
  platform::renameFile(scratch, path);
}

// Does nothing unless both the local.cnf of this language and the international files exist. Files
// passed to over are replaced each time, so they follow the chosen language; those passed to
// copyIfMissing are only supplied once, and an existing one keeps its content.
void copyLanguageFiles(const std::string& code) {
  const std::string local = "../config/$local/";
  if (!platform::fileExists(local + "local.cnf-" + code) || !platform::fileExists(kCharsetFile)) return;
  auto over = [](const std::string& source, const std::string& target) {
    if (platform::fileExists(source)) copyWholeFile(source, target);
  };
  over(local + "local.cnf-" + code, "../config/local.cnf");
  over(local + "lstring.cnf-" + code, "../config/lstring.cnf");
  copyIfMissing(local + "muser.cnf-" + code, "../config/muser.cnf");
  copyIfMissing(local + "Top.cnf-" + code, "../dash/config/Top.cnf");
  const std::string standard = local + "Standard.dir-" + code + "/";
  over(standard + "threads.cnf", "../config/$templ/Standard.dir/threads.cnf");
  copyIfMissing(standard + "threads.cnf", "../config/threads.cnf");
  over(standard + "alerts.cnf", "../config/$templ/Standard.dir/alerts.cnf");
  copyIfMissing(standard + "alerts.cnf", "../config/alerts.cnf");
}

bool scheduleStartsApache(const std::string& path) {
  std::vector<std::string> lines;
  if (!readLinesKeepingEnds(path, &lines)) return false;
  for (const std::string& line : lines) {
    const std::vector<std::string> words = lineWords(line);
    if (words.size() >= 2 && common::equalsNoCase(words[0], "start") &&
        common::equalsNoCase(words[1], "../apache/QX-apache.exe")) {
      // The first line with these two words decides, and later ones are not looked at. A third
      // word on it, such as an option, makes the answer false.
      return words.size() == 2;
    }
  }
  return false;
}

void updateSchedule(bool vista) {
  const std::string schedule = "../config/sched.cnf";
  const std::string vistaTemplate = "../config/$install/sched.vista";
  const std::string plainTemplate = "../config/$install/sched.cnf";
  // A missing schedule comes from the Vista template when that applies and exists, else from the
  // plain one. An existing schedule is replaced only on Vista; if the template cannot be opened
  // there, copyWholeFile leaves the schedule untouched.
  if (!platform::fileExists(schedule)) {
    if (vista && platform::fileExists(vistaTemplate)) {
      copyWholeFile(vistaTemplate, schedule);
    } else if (platform::fileExists(plainTemplate)) {
      copyWholeFile(plainTemplate, schedule);
    }
  } else if (vista && !scheduleStartsApache(schedule)) {
    // Without the Apache service the schedule must start the web server.
    copyWholeFile(vistaTemplate, schedule);
  }
}

void copyShippedConfiguration() {
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::listMatching("../config/$install/*.cnf", &entries)) return;
  int copied = 0;
  for (const platform::DirectoryEntry& e : entries) {
    // The limit of 100 counts listed entries, including directories and files that are then
    // skipped or already present.
    if (copied >= 100) break;
    ++copied;
    // Top.cnf belongs in the dash folder, so the loop passes over it and the line after the loop
    // copies it there.
    if (e.status.isDirectory || common::equalsNoCase(e.name, "Top.cnf")) continue;
    copyIfMissing("../config/$install/" + e.name, "../config/" + e.name);
  }
  copyIfMissing("../config/$install/Top.cnf", "../dash/config/Top.cnf");
}

void updateTabColours() {
  const char* const keys[] = {"Tab_On_Color", "Tab_On_Text", "Tab_Off_Color", "Tab_Off_Text"};
  std::string values[4];
  std::vector<std::string> lines;
  if (!readLinesKeepingEnds("../config/$install/sparms.cnf", &lines)) return;
  int known = 0;
  for (const std::string& line : lines) {
    if (known == 4) break;
    const std::vector<std::string> words = lineWords(line);
    // A line with fewer than two words ends the search, so the four keys must stand above the
    // first blank line of the shipped file.
    if (words.size() < 2) break;
    for (int k = 0; k < 4; ++k) {
      // The empty test makes the first line of a key win and keeps known from counting a key
      // twice.
      if (values[k].empty() && common::equalsNoCase(words[0], keys[k])) {
        values[k] = words[1];
        ++known;
      }
    }
  }
  // All four colours are needed; with fewer, the present file stays as it is rather than getting a
  // mixed set.
  if (known < 4 || !platform::fileExists("../config/sparms.cnf")) return;
  std::vector<std::string> present;
  if (!readLinesKeepingEnds("../config/sparms.cnf", &present)) return;
  std::string out;
  for (const std::string& line : present) {
    const std::vector<std::string> words = lineWords(line);
    int key = -1;
    // The test for an empty word list guards words[0] on blank lines, which then keep key at -1
    // and are copied unchanged.
    for (int k = 0; k < 4 && !words.empty(); ++k) {
      if (common::equalsNoCase(words[0], keys[k])) key = k;
    }
    if (key < 0) {
      out += line;
      continue;
    }
    // "%-20s %s": the key as the file spells it, padded to 20, and the value.
    std::string formatted = words[0];
    // "Tab_On_Color" has 12 characters and gets 8 blanks; with the separating blank the value
    // starts in column 22. A longer key is not cut.
    if (formatted.size() < 20) formatted.append(20 - formatted.size(), ' ');
    formatted += " " + values[key];
    const std::string end = ending(line);
    out += formatted + (end.empty() ? "\n" : end);
  }
  // The scratch copy stays beside the file, as the server expects.
  // The copy replaces the file only once written whole.
  if (!writeWholeFile("../config/sparms.tmp", out)) return;
  copyWholeFile("../config/sparms.tmp", "../config/sparms.cnf");
}

// The order matters. The language files and the schedule come before the shipped files, which are
// copied only where none exists and would otherwise take their places. The tab colours come last,
// because sparms.cnf may only just have been copied.
void updateServerConfiguration(const SetupState& state) {
  copyLanguageFiles(state.languageCode);
  if (!platform::isDirectory("../config/$install")) return;
  updateSchedule(state.vista);
  copyShippedConfiguration();
  updateTabColours();
}

}  // namespace setup
