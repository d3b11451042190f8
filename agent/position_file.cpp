// Writing and reading the position file.
#include "agent/position_file.h"

#include <cerrno>
#include <cstdio>

#include "platform/files.h"
#include "platform/stdio_file.h"

namespace agent {

namespace {

// Compared as a whole line when reading: after a change to this text, files already written count
// as Damaged.
const char* const kFirstLine = "QX-sysmsg positions 1";
// A position file holds at most 16 logs and 16 files; a bigger one is no
// file of ours and is not read whole into memory.
constexpr long kPositionFileMax = 1 << 20;

// '%' must be escaped along with the separators, or unescaped() would take a literal one for an
// escape: "50%" is stored as "50%25".
std::string escaped(const std::string& field) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (char c : field) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\t' || c == '\n' || c == '\r' || c == '%') {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Takes upper-case digits only, the form escaped() writes.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// On false, *out may hold the part decoded so far; the parser passes only its own locals and gives
// them up.
bool unescaped(const std::string& field, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out->push_back(field[i]);
      continue;
    }
    // Two characters must follow the '%': "%09" passes, "%0" does not.
    if (i + 2 >= field.size()) return false;
    const int hi = hexDigit(field[i + 1]);
    const int lo = hexDigit(field[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

std::vector<std::string> fields(const std::string& line) {
  // Starting with one empty field means the result is never empty, so the parser may look at f[0]
  // even for a blank line. Tabs side by side give empty fields, which keeps the columns in place.
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '\t') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// A whole unsigned decimal number that fits 64 bits, nothing else.
bool unsignedField(const std::string& s, std::uint64_t max, std::uint64_t* value) {
  // The largest 64-bit number has 20 digits.
  if (s.empty() || s.size() > 20) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests v * 10 + d <= max without computing it, as the product could overflow. With max
    // 4294967295 and v 429496729, a next digit 5 passes and 6 is refused. max must be at least 9,
    // or max - d would wrap around.
    if (v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  *value = v;
  return true;
}

bool u32Field(const std::string& s, std::uint32_t* value) {
  std::uint64_t v = 0;
  if (!unsignedField(s, 0xffffffffull, &v)) return false;
  *value = static_cast<std::uint32_t>(v);
  return true;
}

bool i64Field(const std::string& s, std::int64_t* value) {
  std::uint64_t v = 0;
  // A minus sign is no digit and is refused, so the signed values of a log file entry must be zero
  // or more to be read back.
  if (!unsignedField(s, 0x7fffffffffffffffull, &v)) return false;
  *value = static_cast<std::int64_t>(v);
  return true;
}

// The order and number of the columns must match the field indexes and counts in
// parsePositionFileText(). Names and paths are escaped because they may contain separators; the
// numbers cannot.
std::string body(const KeptPositions& kept, const std::string& machine) {
  std::string text = std::string(kFirstLine) + "\n";
  text += "machine\t" + escaped(machine) + "\n";
  for (const EventLogPosition& p : kept.eventLogs) {
    text += "eventlog\t" + escaped(p.logName) + "\t" + std::to_string(p.nextRecordNumber) + "\t" +
            std::to_string(p.anchorRecordNumber) + "\t" + std::to_string(p.anchorIdentity) + "\n";
  }
  for (const LogFilePosition& p : kept.logFiles) {
    text += "logfile\t" + escaped(p.pattern) + "\t" + escaped(p.path) + "\t" + std::to_string(p.readPosition) +
            "\t" + std::to_string(p.size) + "\t" + std::to_string(p.creationTime) + "\t" +
            std::to_string(p.fileIdentity) + "\n";
  }
  return text;
}

}  // namespace

std::uint64_t fnv1a64(const void* data, std::size_t n, std::uint64_t hash) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    // FNV-1a mixes the byte in before it multiplies; the other order would give other hashes and
    // make stored checksums fail. Passing an earlier result as hash continues it over more data.
    hash ^= p[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string positionFileText(const KeptPositions& kept, const std::string& machine) {
  std::string text = body(kept, machine);
  const std::size_t count = kept.eventLogs.size() + kept.logFiles.size();
  // The checksum covers the text up to and including the line feed before "end".
  return text + "end\t" + std::to_string(count) + "\t" + std::to_string(fnv1a64(text.data(), text.size())) + "\n";
}

PositionFileState parsePositionFileText(const std::string& text, const std::string& machine, KeptPositions* kept) {
  // The end line is the last line; everything before it is what the
  // checksum covers.
  if (text.empty() || text.back() != '\n') return PositionFileState::Damaged;
  // The search starts before the final line feed, so it finds the one that ends the line before
  // the end line.
  const std::string::size_type endStart = text.rfind('\n', text.size() - 2);
  if (endStart == std::string::npos) return PositionFileState::Damaged;
  const std::string covered = text.substr(0, endStart + 1);
  const std::vector<std::string> end = fields(text.substr(endStart + 1, text.size() - endStart - 2));
  std::uint64_t count = 0, checksum = 0;
  // The checksum is compared before any entry is parsed, so a file cut short or altered is
  // normally turned away here.
  if (end.size() != 3 || end[0] != "end" || !unsignedField(end[1], 64, &count) ||
      !unsignedField(end[2], ~0ull, &checksum) || checksum != fnv1a64(covered.data(), covered.size())) {
    return PositionFileState::Damaged;
  }

  // Entries are collected in a local, so that a bad line further down leaves *kept untouched.
  KeptPositions read;
  std::string fileMachine;
  bool machineSeen = false;
  std::size_t lineNo = 0;
  std::string::size_type at = 0;
  while (at < covered.size()) {
    // covered ends with a line feed, so the search succeeds for each line and at moves on to the
    // next start.
    const std::string::size_type nl = covered.find('\n', at);
    const std::string line = covered.substr(at, nl - at);
    at = nl + 1;
    ++lineNo;
    if (lineNo == 1) {
      if (line != kFirstLine) return PositionFileState::Damaged;
      continue;
    }
    const std::vector<std::string> f = fields(line);
    // A second machine line fails this test, matches no other branch and ends as Damaged.
    if (f[0] == "machine" && f.size() == 2 && !machineSeen) {
      if (!unescaped(f[1], &fileMachine)) return PositionFileState::Damaged;
      machineSeen = true;
    } else if (f[0] == "eventlog" && f.size() == 5) {
      EventLogPosition p;
      // An event log entry must have a name; for a log file entry an empty pattern or path is
      // accepted.
      if (!unescaped(f[1], &p.logName) || p.logName.empty() || !u32Field(f[2], &p.nextRecordNumber) ||
          !u32Field(f[3], &p.anchorRecordNumber) || !unsignedField(f[4], ~0ull, &p.anchorIdentity)) {
        return PositionFileState::Damaged;
      }
      read.eventLogs.push_back(p);
    } else if (f[0] == "logfile" && f.size() == 7) {
      LogFilePosition p;
      if (!unescaped(f[1], &p.pattern) || !unescaped(f[2], &p.path) || !i64Field(f[3], &p.readPosition) ||
          !i64Field(f[4], &p.size) || !i64Field(f[5], &p.creationTime) ||
          !unsignedField(f[6], ~0ull, &p.fileIdentity)) {
        return PositionFileState::Damaged;
      }
      read.logFiles.push_back(p);
    } else {
      return PositionFileState::Damaged;
    }
  }
  if (!machineSeen || count != read.eventLogs.size() + read.logFiles.size()) return PositionFileState::Damaged;
  // Tested last, so Foreign is the answer only for a file that is otherwise whole; a damaged file
  // from another machine is Damaged.
  if (fileMachine != machine) return PositionFileState::Foreign;
  *kept = read;
  return PositionFileState::Read;
}

PositionFileState readPositionFile(const std::string& path, const std::string& machine, KeptPositions* kept) {
  platform::StdioFile in(path, "rb");
  // errno still tells here why the open failed: only a file that does not exist is Missing, while
  // one that cannot be opened for another reason counts as Damaged.
  if (!in) return errno == ENOENT ? PositionFileState::Missing : PositionFileState::Damaged;
  std::string text;
  char buf[4096];
  std::size_t n;
  // Stops soon after the limit is passed, so an oversized file costs at most one buffer more than
  // the limit. A read error also ends the loop; text cut short by it fails the checks of the end
  // line.
  while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0 &&
         text.size() <= static_cast<std::size_t>(kPositionFileMax)) {
    text.append(buf, n);
  }
  in.close();
  if (text.size() > static_cast<std::size_t>(kPositionFileMax)) return PositionFileState::Damaged;
  return parsePositionFileText(text, machine, kept);
}

bool writePositionFile(const std::string& path, const KeptPositions& kept, const std::string& machine) {
  // The whole text is made before the file is opened, as the end line depends on everything before
  // it.
  const std::string text = positionFileText(kept, machine);
  platform::ReplacingFileWriter out;
  if (!out.open(path, false, true)) return false;
  if (!out.write(text.data(), text.size())) return false;  // the writer drops its work file
  return out.commit();
}

}  // namespace agent
