// The server edition's file work before the window opens and in its first
// installation step: the web program clean-up, new action record
// identifiers, the language files, the schedule, the shipped configuration
// files and the tab colours. Paths are relative to the working directory,
// the server's "system" folder.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "setup/setup_wizard.h"

namespace setup {

// Writes content into the file whole or not at all: the file is replaced in
// one step once every byte is written.
bool writeWholeFile(const std::string& path, const std::string& content);

// Copies a whole file byte for byte over the target. The target is
// replaced only once the copy is written whole; a source that cannot be
// opened leaves it untouched.
enum class CopyResult { Done, SourceNotOpened, TargetNotWritten };
CopyResult copyWholeFile(const std::string& source, const std::string& target);
// The same only when the target does not exist yet.
void copyIfMissing(const std::string& source, const std::string& target);

// The lines of a file, each with its own line end (a last line without one
// too); false when the file cannot be opened.
bool readLinesKeepingEnds(const std::string& path, std::vector<std::string>* lines);
// The blank- or tab-delimited words of a line, its line end not counted.
std::vector<std::string> lineWords(const std::string& line);

// The web programs that newer ones replace, and those no version needs.
struct ReplacedProgram {
  const char* outdated;
  const char* replacement;
};
extern const ReplacedProgram kReplacedWebPrograms[7];
extern const char* const kRetiredWebPrograms[2];
constexpr const char* kWebProgramFolder = "../vormetta-web";
void cleanUpWebPrograms();

// The start-up preparations: the web program clean-up, the action record
// identifiers and the default encoding. In the agent edition none of their
// files exist and nothing happens.
void runServerPreparations(SetupState& state, platform::Clock& clock);

// Rewrites the action records of path through scratch: a line of at least
// 11 words whose first word begins with "AC" (any case) stays; a line of at
// least 10 words gets a new identifier "AC" + MMDDhhmmss + the counter in
// three digits, then its first ten words; other lines are dropped. The two
// lines after each written line are copied as they are. The counter goes
// up by one per new identifier. The file is replaced only when the scratch
// copy was written whole.
void renumberActions(const std::string& path, const std::string& scratch, platform::Clock& clock, int* counter);
std::string actionIdentifier(platform::Clock& clock, int counter);

// The configuration update of the first installation step.
void updateServerConfiguration(const SetupState& state);
// Its parts, in their order.
void copyLanguageFiles(const std::string& languageCode);
void updateSchedule(bool vista);
void copyShippedConfiguration();
void updateTabColours();

// True when the schedule holds a line whose only two words are "start" and
// "../apache/QX-apache.exe" (any case), looking at the first line that
// begins with those two words.
bool scheduleStartsApache(const std::string& path);

}  // namespace setup
