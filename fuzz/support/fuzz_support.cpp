/*
 * Gives a fuzz run a private folder, name lookups from a table, bytes taken from the input, and a
 * scripted connection in place of a socket. The folder path held in g_folder ties the first part
 * together: setUp fills it, clearWorkFolder and hostRoot build on it, and removeFolder deletes it
 * at exit. File helpers take paths as given, so relative names land in the work folder only after
 * setUp has changed directory. Input and ScriptedClient each keep a position that only moves
 * forward.
 */
#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/net.h"

namespace fuzzsupport {

namespace {

// Answers from the names above; a dotted quad is its own address, as the
// system's resolver answers it without a query.
class TableResolver : public platform::NameResolver {
 public:
  bool lookupHost(const std::string& name, std::uint32_t* address) override {
    if (name == kOwnHostName) {
      *address = kOwnHostAddress;
      return true;
    }
    if (name == kKnownHostName || name == "localhost") {
      *address = name == "localhost" ? 0x7f000001 : kKnownHostAddress;
      return true;
    }
    // The character test comes before the parser, so a form such as "0x7f.1" fails here as an
    // unknown name.
    std::uint32_t a = 0;
    if (!name.empty() && name.find_first_not_of("0123456789.") == std::string::npos &&
        platform::inetAddr(name, &a)) {
      *address = a;
      return true;
    }
    return false;
  }
  std::string hostName() override { return kOwnHostName; }
};

std::string g_folder;

void removeFolder() {
  // Leaves the folder before deleting it; the error_code forms keep a failure from throwing during
  // exit.
  if (g_folder.empty()) return;
  std::error_code ec;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
  std::filesystem::remove_all(g_folder, ec);
}

}  // namespace

void setUp() {
  // A filled g_folder marks the set-up as done, so later calls change nothing.
  if (!g_folder.empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "vm-fuzz-XXXXXX").string();
  // mkdtemp overwrites the X's in place, hence a writable, zero-ended copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  g_folder = buf.data();
  if (::chdir(g_folder.c_str()) != 0) {
    std::perror("chdir");
    std::abort();
  }
  ::setenv("VM_HOST_ROOT", hostRoot().c_str(), 1);
  // The key texts are the built-in ones whatever the caller's environment holds.
  ::unsetenv("VORMETTA_SCRAMBLER_KEY");
  ::unsetenv("VORMETTA_KEYLINE_KEY");
  // Static because the resolver is handed over by pointer and must outlive this call.
  static TableResolver resolver;
  platform::setNameResolver(&resolver);
  std::atexit(removeFolder);
}

void clearWorkFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(g_folder, ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

const std::string& workFolder() { return g_folder; }
std::string hostRoot() { return g_folder + "/host"; }

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A file that cannot be opened reads as an empty text, the same as an empty file.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

void makeFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
}

std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // The backslash is escaped too, so a real line feed (\x0a) differs from those four characters
    // typed out (\x5cx0a).
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    }
  }
  return out;
}

void propertyViolated(const char* what, const std::string& detail) {
  std::fprintf(stderr, "\n==PROPERTY VIOLATED== %s\n%s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

std::uint8_t Input::byte() { return pos_ < size_ ? data_[pos_++] : 0; }
std::uint16_t Input::u16() {
  // Low byte first: 34 12 gives 0x1234. Reading it in its own statement fixes the order of the two
  // reads.
  std::uint16_t lo = byte();
  return static_cast<std::uint16_t>(lo | (byte() << 8));
}
std::uint32_t Input::u32() {
  std::uint32_t lo = u16();
  return lo | (static_cast<std::uint32_t>(u16()) << 16);
}

std::string Input::upTo(char separator) {
  std::string out;
  while (pos_ < size_) {
    char c = static_cast<char>(data_[pos_++]);
    if (c == separator) break;
    out += c;
  }
  return out;
}

std::string Input::line() { return upTo('\n'); }

std::string Input::rest() {
  std::string out(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
  pos_ = size_;
  return out;
}

int ScriptedClient::receive(char* buffer, std::size_t n) {
  if (closed || pos_ >= script_.size() || n == 0) return 0;
  // With pieces {3, 0} and a five-byte script, large reads return 3, 1, 1 and then 0. A zero piece
  // must not return 0, which means the end.
  std::size_t want = pieces_.empty() ? n : pieces_[piece_++ % pieces_.size()];
  if (want == 0) want = 1;
  want = std::min({want, n, script_.size() - pos_});
  std::memcpy(buffer, script_.data() + pos_, want);
  pos_ += want;
  return static_cast<int>(want);
}

int ScriptedClient::send(const char* data, std::size_t n) {
  // With sendFailsAt_ 2, two sends succeed and the third fails. Sends after close are not counted.
  if (closed || sendCalls++ >= sendFailsAt_) return -1;
  sent.append(data, n);
  return static_cast<int>(n);
}

std::tm FakeClock::localTime(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  ::gmtime_r(&tt, &tm);
  return tm;
}

}  // namespace fuzzsupport
