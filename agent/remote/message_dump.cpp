// The message dump: time stamps, the clock offset, the merge and the
// collection over the event log and log file monitor tables.
#include "agent/remote/message_dump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "agent/eventlog/selection.h"
#include "common/line_reader.h"
#include "common/match.h"
#include "common/names.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/stdio_file.h"

namespace agent {

namespace {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdayNames[7] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};

// A dump line: a time stamp, a blank, the rest.
const char kDumpLinePattern[] = "^20???????? ??:??:?? ";
const char kTimeFormat[] = "%Y/%m/%d %H:%M:%S";

const common::LineRules kDumpLineRules{kDumpLineMax, true, false};

bool isUnicodePunctuation(unsigned char c) { return c != '\0' && std::strchr("!&()+,-./:;=?\\", c) != nullptr; }

bool isAsciiPunctuation(unsigned char c) {
  return (c >= 0x21 && c <= 0x2f) || (c >= 0x3a && c <= 0x40) || (c >= 0x5b && c <= 0x60) ||
         (c >= 0x7b && c <= 0x7e);
}

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::int64_t calendarSeconds(std::int64_t y, int mo, int d, int h, int mi, int s) {
  return daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

std::int64_t calendarSeconds(const std::tm& tm) {
  return calendarSeconds(tm.tm_year + 1900LL, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string formatStamp(const DateTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%4.4d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buf;
}

bool inRanges(const DateTime& t) {
  return t.year >= 2000 && t.year <= 2100 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
         t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

// Successive tokens of a text: runs of at most 12 characters that are not
// separators (a longer run gives several tokens).
class Tokens {
 public:
  Tokens(const std::string& text, bool unicode, std::size_t from = 0)
      : text_(text), unicode_(unicode), pos_(from) {}
  // The next token, empty at the end of the text; *start is where it begins.
  std::string next(std::size_t* start = nullptr) {
    while (pos_ < text_.size() && isStampSeparator(static_cast<unsigned char>(text_[pos_]), unicode_)) ++pos_;
    if (start) *start = pos_;
    std::string token;
    while (pos_ < text_.size() && token.size() < kTokenMax &&
           !isStampSeparator(static_cast<unsigned char>(text_[pos_]), unicode_)) {
      token.push_back(text_[pos_++]);
    }
    return token;
  }
  // Moves on to the end of the run of non-separators that pos is in.
  void skipRunAt(std::size_t pos) {
    pos_ = pos;
    while (pos_ < text_.size() && !isStampSeparator(static_cast<unsigned char>(text_[pos_]), unicode_)) ++pos_;
  }
  const std::string& text() const { return text_; }

 private:
  const std::string& text_;
  bool unicode_;
  std::size_t pos_;
};

// The month whose name the text starts with at pos ("^%s"), 1 to 12, or 0.
int monthNameAt(const std::string& text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const char* at = text.c_str() + pos;
  for (int i = 0; i < 12; ++i) {
    if (common::keywordMatch((std::string("^") + kMonthNames[i]).c_str(), at)) return i + 1;
  }
  return 0;
}

// A month field: a month name at the token's start, or a number.
int monthField(const std::string& text, const std::string& token, std::size_t start) {
  int named = monthNameAt(text, start);
  return named ? named : common::toInt(token);
}

// Hour, minute and second tokens, with the optional pm: "pm" in the seconds
// token or at the start of the token after it adds 12 to an hour below 12.
bool readClock(Tokens& tokens, DateTime* t) {
  std::string hour = tokens.next(), minute = tokens.next(), second = tokens.next();
  if (hour.empty() || minute.empty() || second.empty()) return false;
  t->hour = common::toInt(hour);
  t->minute = common::toInt(minute);
  t->second = common::toInt(second);
  bool pm = common::keywordMatch("pm", second);
  if (!pm) pm = common::keywordMatch("^pm", tokens.next());
  if (pm && t->hour < 12) t->hour += 12;
  return true;
}

}  // namespace

bool isStampSeparator(unsigned char c, bool unicode) {
  if (common::isWhiteSpace(static_cast<char>(c), unicode)) return true;
  if (c == 't' || c == 'T' || c == 'z' || c == 'Z') return true;
  return unicode ? isUnicodePunctuation(c) : isAsciiPunctuation(c);
}

bool readSixNumbers(const std::string& text, bool unicode, DateTime* out) {
  Tokens tokens(text, unicode);
  int v[6];
  for (int& n : v) {
    std::string token = tokens.next();
    if (token.empty()) return false;
    n = common::toInt(token);
  }
  DateTime t{v[0], v[1], v[2], v[3], v[4], v[5]};
  if (!inRanges(t)) return false;
  *out = t;
  return true;
}

std::int64_t localSeconds(platform::Clock& clock, const DateTime& t) {
  // The calendar value taken as UTC, corrected by the zone's offset at that
  // instant; a second round settles a daylight-saving change in between.
  const std::int64_t wanted = calendarSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
  std::int64_t guess = wanted;
  for (int round = 0; round < 2; ++round) {
    std::int64_t zoneOffset = calendarSeconds(clock.localTime(guess)) - guess;
    guess = wanted - zoneOffset;
  }
  return guess;
}

long clockOffset(const std::string& clientTime, const std::string& agentTime, platform::Clock& clock, bool unicode) {
  DateTime c, a;
  if (!readSixNumbers(clientTime, unicode, &c) || !readSixNumbers(agentTime, unicode, &a)) return 0;
  std::int64_t cs = localSeconds(clock, c), as = localSeconds(clock, a);
  if (cs <= 0 || as <= 0) return 0;
  // Never negative: a client clock behind the agent's moves the dump forward too.
  std::int64_t diff = cs > as ? cs - as : as - cs;
  return diff > kClockOffsetMax ? 0 : static_cast<long>(diff);
}

std::string moveTimeStamp(const std::string& stamp, long offset, platform::Clock& clock) {
  if (offset == 0) return stamp;
  DateTime t;
  if (!readSixNumbers(stamp, false, &t)) return stamp;
  std::int64_t seconds = localSeconds(clock, t);
  if (seconds <= kMovableTimeMin) return stamp;
  return platform::formatTime(kTimeFormat, clock.localTime(seconds + offset));
}

int TimeStampFinder::inferredYear(int month) {
  if (!currentKnown_) {
    std::tm now = clock_.localTime(clock_.now());
    currentYear_ = now.tm_year + 1900;
    currentMonth_ = now.tm_mon + 1;
    currentKnown_ = true;
  }
  return currentMonth_ < month ? currentYear_ - 1 : currentYear_;
}

// Layout 1: a line of 19 characters or more starting with "2".
bool TimeStampFinder::layoutLeading(const std::string& text, DateTime* t) {
  if (text.size() < kTimeStampLength || !common::keywordMatch("^2??????????????????", text)) return false;
  return readSixNumbers(text.substr(0, kTimeStampLength), unicode_, t);
}

// Layouts 2 (withYear false) and 3: a month name at the start, or a weekday
// followed somewhere by a blank and a month name; then day, [year,] clock.
bool TimeStampFinder::layoutMonthFirst(const std::string& text, bool withYear, DateTime* t) {
  Tokens tokens(text, unicode_);
  int month = monthNameAt(text, 0);
  if (month) {
    tokens.skipRunAt(0);
  } else {
    for (const char* weekday : kWeekdayNames) {
      for (int i = 0; i < 12 && !month; ++i) {
        if (common::keywordMatch(std::string(weekday) + "* " + kMonthNames[i], text)) month = i + 1;
      }
      if (!month) continue;
      // The month is the one whose blank-led name comes first after the weekday.
      std::string folded;
      for (char c : text) folded.push_back(common::foldCase(c));
      std::string wd;
      for (const char* p = weekday; *p; ++p) wd.push_back(common::foldCase(*p));
      std::size_t after = folded.find(wd);
      std::size_t best = std::string::npos;
      for (int i = 0; i < 12; ++i) {
        std::string name = " ";
        for (const char* p = kMonthNames[i]; *p; ++p) name.push_back(common::foldCase(*p));
        std::size_t at = folded.find(name, after == std::string::npos ? 0 : after + wd.size());
        if (at < best) {
          best = at;
          month = i + 1;
        }
      }
      if (best == std::string::npos) return false;
      tokens.skipRunAt(best + 1);
      break;
    }
    if (!month) return false;
  }
  t->month = month;
  t->day = common::toInt(tokens.next());
  if (withYear) t->year = common::toInt(tokens.next());
  if (!readClock(tokens, t)) return false;
  if (!withYear) t->year = inferredYear(month);
  return inRanges(*t);
}

// Layout 5: day, month name, year, hour, minute, second.
bool TimeStampFinder::layoutDayMonthYear(const std::string& text, DateTime* t) {
  Tokens tokens(text, unicode_);
  t->day = common::toInt(tokens.next());
  std::size_t start = 0;
  tokens.next(&start);
  t->month = monthNameAt(text, start);
  if (!t->month) return false;
  t->year = common::toInt(tokens.next());
  std::string hour = tokens.next(), minute = tokens.next(), second = tokens.next();
  if (hour.empty() || minute.empty() || second.empty()) return false;
  t->hour = common::toInt(hour);
  t->minute = common::toInt(minute);
  t->second = common::toInt(second);
  return inRanges(*t);
}

// Layouts 6 (withYear) and 7: month as number or name, day, [year,] clock.
bool TimeStampFinder::layoutNumeric(const std::string& text, bool withYear, DateTime* t) {
  Tokens tokens(text, unicode_);
  std::size_t start = 0;
  std::string month = tokens.next(&start);
  t->month = monthField(text, month, start);
  t->day = common::toInt(tokens.next());
  if (withYear) t->year = common::toInt(tokens.next());
  if (!readClock(tokens, t)) return false;
  if (!withYear) {
    if (t->month < 1 || t->month > 12) return false;
    t->year = inferredYear(t->month);
  }
  return inRanges(*t);
}

// Layout 4: the text between the first "[" and the next "]", tried with
// layouts 5, 2, 3, 1, 6 and 7 in that order.
bool TimeStampFinder::layoutBracketed(const std::string& text, DateTime* t) {
  if (!common::keywordMatch("[*]", text)) return false;
  std::size_t open = text.find('[');
  std::size_t close = text.find(']', open + 1);
  if (open == std::string::npos || close == std::string::npos || close == open + 1) return false;
  std::string inner = text.substr(open + 1, std::min(close - open - 1, kBracketedStampMax));
  DateTime r;
  if (layoutDayMonthYear(inner, &(r = DateTime())) || layoutMonthFirst(inner, false, &(r = DateTime())) ||
      layoutMonthFirst(inner, true, &(r = DateTime())) || layoutLeading(inner, &(r = DateTime())) ||
      layoutNumeric(inner, true, &(r = DateTime())) || layoutNumeric(inner, false, &(r = DateTime()))) {
    *t = r;
    return true;
  }
  return false;
}

bool TimeStampFinder::find(const std::string& line, std::string* stamp, bool* leading) {
  DateTime t;
  bool first = layoutLeading(line, &t);
  bool found = first || layoutMonthFirst(line, false, &(t = DateTime())) ||
               layoutMonthFirst(line, true, &(t = DateTime())) || layoutBracketed(line, &(t = DateTime())) ||
               layoutDayMonthYear(line, &(t = DateTime())) || layoutNumeric(line, true, &(t = DateTime())) ||
               layoutNumeric(line, false, &(t = DateTime()));
  if (leading) *leading = first;
  if (!found) return false;
  *stamp = formatStamp(t);
  return true;
}

namespace {

bool takesPart(const std::string& line) { return common::keywordMatch(kDumpLinePattern, line); }

// The next line of a dump file that takes part in a merge; false at the end.
bool nextDumpLine(std::FILE* f, std::string* line) {
  while (common::readLine(f, kDumpLineRules, line) == common::LineResult::Line) {
    if (takesPart(*line)) return true;
  }
  return false;
}

bool writeLine(std::FILE* f, const std::string& line) {
  return std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fputc('\n', f) != EOF;
}

bool isEmptyFile(const std::string& path) {
  platform::FileStatus st;
  return !platform::fileStatus(path, &st) || st.size == 0;
}

}  // namespace

void mergeDumpFiles(const std::string& sourceFile, const std::string& resultFile, const std::string& compileFile) {
  std::string sourceLine;
  {
    platform::StdioFile src(sourceFile, "rb");
    bool usable = src && common::readLine(src.get(), kDumpLineRules, &sourceLine) == common::LineResult::Line &&
                  takesPart(sourceLine);
    src.close();
    if (!usable) {
      platform::removeFile(sourceFile);
      platform::removeFile(compileFile);
      return;
    }
  }
  if (isEmptyFile(resultFile)) {
    platform::removeFile(resultFile);
    platform::renameFile(sourceFile, resultFile);
    return;
  }
  platform::StdioFile out(compileFile, "wb");
  if (!out) {
    platform::removeFile(sourceFile);
    return;
  }
  platform::StdioFile src(sourceFile, "rb");
  platform::StdioFile dump(resultFile, "rb");
  std::string dumpLine;
  bool haveSource = src && nextDumpLine(src.get(), &sourceLine);
  bool haveDump = dump && nextDumpLine(dump.get(), &dumpLine);
  bool written = true;
  while (haveSource || haveDump) {
    // Equal stamps: the dump's line goes first.
    bool takeDump = haveDump && (!haveSource || dumpLine.compare(0, kTimeStampLength, sourceLine, 0,
                                                                 kTimeStampLength) <= 0);
    if (takeDump) {
      written = writeLine(out.get(), dumpLine) && written;
      haveDump = nextDumpLine(dump.get(), &dumpLine);
    } else {
      written = writeLine(out.get(), sourceLine) && written;
      haveSource = nextDumpLine(src.get(), &sourceLine);
    }
  }
  // Closed before the files are removed and renamed, which win32 refuses
  // for an open file.
  src.close();
  dump.close();
  if (!out.close()) written = false;
  platform::removeFile(sourceFile);
  if (!written) {
    // A merge cut short by a full disk keeps the dump as it was.
    platform::removeFile(compileFile);
    return;
  }
  platform::removeFile(resultFile);
  platform::renameFile(compileFile, resultFile);
}

MessageDump::MessageDump(const AgentConfig& config, MessageSink& sink, platform::Clock& clock,
                         DumpEventLogs* eventLogs, const LogFileMonitorTable* logFiles, DumpWorkFiles work)
    : config_(config),
      sink_(sink),
      clock_(clock),
      eventLogs_(eventLogs),
      logFiles_(logFiles),
      work_(std::move(work)),
      finder_(clock, config.settings.unicode) {}

void MessageDump::writeEventLogLines(std::size_t index, long offset, const std::string& agentTime) {
  platform::StdioFile out(work_.source, "wb");
  if (!out) return;
  std::string line;
  for (std::uint32_t n = 0; n < kDumpRecordMax; ++n) {
    if (!eventLogs_->nextRecordLine(index, n == 0, &line)) break;
    // Records of the current second are left out: they sort after it.
    if (line.size() <= kTimeStampLength || !(line < agentTime)) continue;
    writeLine(out.get(), moveTimeStamp(line.substr(0, kTimeStampLength), offset, clock_) + line.substr(kTimeStampLength));
  }
}

void MessageDump::writeLogFileLines(const LogFileMonitor& m, long offset, const std::string& agentTime,
                                    const std::string& ownAddress) {
  platform::StdioFile in(m.currentPath, "rb");
  if (!in) return;
  platform::StdioFile out(work_.source, "wb");
  if (!out) return;
  const bool unicode = config_.settings.unicode;
  std::string raw;
  while (common::readLine(in.get(), kDumpLineRules, &raw) == common::LineResult::Line) {
    std::string clean = common::collapseWhiteSpace(raw, unicode);
    RuleChoice choice;
    applyLogFileRules(config_, m.block, clean, sink_, &choice);
    std::string facility = choice.facility.empty() ? m.defaultFacility : choice.facility;
    std::string severity = choice.severity.empty() ? m.defaultSeverity : choice.severity;
    if (common::isDisabledSeverity(severity)) continue;
    std::string stamp;
    bool leading = false;
    if (!finder_.find(clean, &stamp, &leading)) continue;
    // A line stamped with the current second is still in.
    if (stamp > agentTime) continue;
    std::string text = leading ? clean.substr(kTimeStampLength) : clean;
    writeLine(out.get(), moveTimeStamp(stamp, offset, clock_) + " " + ownAddress + " " + facility + " " + severity +
                             " " + m.name + " " + text);
  }
}

void MessageDump::collect(long offset, const std::string& agentTime, const std::string& resultFile,
                          const std::string& ownAddress) {
  finder_.setUnicode(config_.settings.unicode);
  if (eventLogs_) eventLogs_->reopenFromStart();
  platform::StdioFile(resultFile, "wb").close();  // the result starts empty

  if (eventLogs_) {
    for (std::size_t i = 0; i < eventLogs_->entryCount() && eventLogs_->entryNamed(i); ++i) {
      if (!eventLogs_->entryActive(i)) break;
      writeEventLogLines(i, offset, agentTime);
      mergeDumpFiles(work_.source, resultFile, work_.compile);
    }
  }
  if (logFiles_) {
    for (const LogFileMonitor& m : logFiles_->monitors()) {
      if (m.name.empty()) break;
      if (m.pattern.empty() || m.defaultFacility.empty() || m.defaultSeverity.empty()) break;
      writeLogFileLines(m, offset, agentTime, ownAddress);
      mergeDumpFiles(work_.source, resultFile, work_.compile);
    }
  }
  if (eventLogs_) eventLogs_->reopenAfterNewest();
}

}  // namespace agent
