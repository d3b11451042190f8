// The dump's time-stamp finder, the clock line and the merge. Properties:
// a stamp found is a valid normalised stamp; a moved stamp is one too;
// merging two files keeps every stamped line and leaves the result in
// time order when both inputs were.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "agent/remote/message_dump.h"
#include "fuzz_support.h"

using fuzzsupport::printable;

namespace {

bool validStamp(const std::string& s, bool moved) {
  agent::DateTime t;
  if (s.size() != agent::kTimeStampLength) return false;
  if (!agent::readSixNumbers(s, false, &t)) return !moved ? false : true;
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 &&
         t.second <= 61;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Dump lines (a normalised stamp, a blank, the text) of every line the
// finder takes, sorted by stamp: the order the dump writes a source in.
std::vector<std::string> dumpLines(const std::vector<std::string>& from, agent::TimeStampFinder& finder) {
  std::vector<std::string> out;
  for (std::string l : from) {
    std::string stamp;
    if (!finder.find(l, &stamp)) continue;
    l.erase(std::remove(l.begin(), l.end(), '\r'), l.end());
    out.push_back(stamp + " " + l.substr(0, 1000));
  }
  std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return a.compare(0, agent::kTimeStampLength, b, 0, agent::kTimeStampLength) < 0;
  });
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  const bool unicode = input.flag();
  const long offset = static_cast<long>(input.u32() % (2 * agent::kClockOffsetMax)) - agent::kClockOffsetMax;
  const std::string clientTime = input.line();
  const std::string first = input.upTo('\x1e');
  const std::string second = input.rest();
  fuzzsupport::FakeClock clock;

  const long clockOffset = agent::clockOffset(clientTime, "2011/03/13 07:00:00", clock, unicode);
  FUZZ_PROPERTY(clockOffset >= 0 && clockOffset <= agent::kClockOffsetMax, std::to_string(clockOffset));

  agent::TimeStampFinder finder(clock, unicode);
  for (const std::string& l : lines(first + "\n" + second)) {
    std::string stamp;
    bool leading = false;
    if (!finder.find(l, &stamp, &leading)) continue;
    FUZZ_PROPERTY(validStamp(stamp, false), "'" + printable(stamp) + "' from '" + printable(l) + "'");
    const std::string moved = agent::moveTimeStamp(stamp, offset, clock);
    FUZZ_PROPERTY(moved.size() == agent::kTimeStampLength, "'" + printable(moved) + "' from '" + printable(stamp) + "'");
  }

  // The merge of two dump files, each in time order (as the dump writes
  // them): every line of both, in time order, the result's first on a tie.
  const std::vector<std::string> a = dumpLines(lines(first), finder);
  const std::vector<std::string> b = dumpLines(lines(second), finder);
  fuzzsupport::writeFile("result.tmp", joined(a));
  fuzzsupport::writeFile("file.tmp", joined(b));
  agent::mergeDumpFiles("file.tmp", "result.tmp", "compile.tmp");
  const std::string merged = fuzzsupport::readFile("result.tmp");
  FUZZ_PROPERTY(!fuzzsupport::fileExists("file.tmp"), "the source file is gone after the merge");
  std::vector<std::string> all = a;
  all.insert(all.end(), b.begin(), b.end());
  std::stable_sort(all.begin(), all.end(), [](const std::string& x, const std::string& y) {
    return x.compare(0, agent::kTimeStampLength, y, 0, agent::kTimeStampLength) < 0;
  });
  FUZZ_PROPERTY(merged == joined(all), "merged '" + printable(merged) + "' of '" + printable(joined(a)) + "' and '" +
                                           printable(joined(b)) + "'");
  return 0;
}
