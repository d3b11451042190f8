/*
 * Gives the test programs temporary folders, whole-file reads and writes, paths of the built
 * programs, a clock without a time zone, a loopback UDP receiver and a way to make file writes
 * fail. The classes tie a resource to an object's life: the constructor takes it and the
 * destructor gives it back, so a test that returns early still cleans up. copyProgram() builds on
 * programFile(), which builds on binDir(). The write limiter keeps its remaining byte count in one
 * variable for the whole process, so two limiters alive at once would share it.
 */
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/env.h"
#include "platform/files.h"

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device rd;
  std::mt19937_64 gen(rd());
  fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = base / ("vm-test-" + std::to_string(gen() % 100000000000ULL));
    std::error_code ec;
    // create_directory() returns false when the folder already exists, so a name taken by another
    // run leads to a new number instead of a shared folder. If no attempt succeeds, path_ stays
    // empty and the destructor removes nothing.
    if (fs::create_directory(p, ec)) {
      path_ = p.string();
      return;
    }
  }
  ADD_FAILURE() << "cannot make a temporary folder";
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return (fs::path(path_) / name).string(); }

std::tm FakeClock::localTime(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm* g = std::gmtime(&tt);
  // gmtime() returns null for a time it cannot represent; the caller then gets a zeroed tm.
  return g ? *g : std::tm{};
}

std::int64_t utcSeconds(int year, int month, int day, int hour, int minute, int second) {
  // Days from civil (Howard Hinnant's algorithm), independent of the time zone.
  year -= month <= 2;
  // Years run from March here, so a leap day is the last day of its year. For 2024-03-05 era is 5,
  // yoe 24, doy 4 and doe 8770, which gives 19787 days since 1970-01-01. Subtracting 399 first
  // makes the division round down for negative years.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yoe = year - era * 400;
  const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = era * 146097 + doe - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& content) {
  // Binary mode keeps line feeds and zero bytes exactly as given on Windows too.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void appendFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      // A carriage return is dropped only in front of a line feed; one at the end of an unfinished
      // last line stays.
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

namespace {

// Under Wine the environment holds host paths; the Windows programs see the
// host root as drive Z:.
std::string fromEnvironmentPath(std::string p) {
#ifdef _WIN32
  // "/opt/vm" becomes "Z:\opt\vm"; a path that does not start with a slash is left alone.
  if (!p.empty() && p[0] == '/') {
    for (char& c : p) {
      if (c == '/') c = '\\';
    }
    p = "Z:" + p;
  }
#endif
  return p;
}

}  // namespace

std::string sourceDir() { return fromEnvironmentPath(VM_SOURCE_DIR); }

// The test programs are built into the same folder as the programs they run.
std::string binDir() {
  std::string self = platform::programPath();
  std::string::size_type cut = self.find_last_of("/\\");
  return cut == std::string::npos ? std::string(".") : self.substr(0, cut);
}

std::string programFile(const std::string& name) {
#ifdef _WIN32
  return binDir() + "\\" + name + ".exe";
#else
  return binDir() + "/" + name;
#endif
}

std::string copyProgram(const std::string& name, const std::string& folder, const std::string& as) {
  namespace fs = std::filesystem;
  const fs::path from = programFile(name);
  const fs::path to = fs::path(folder) / (as.empty() ? from.filename().string() : as + from.extension().string());
  fs::create_directories(folder);
  // std::filesystem keeps the program's execute permission on posix; the
  // owner's permissions are added for a build folder that lacks them.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms::owner_all, fs::perm_options::add);
  return to.string();
}

UdpReceiver::UdpReceiver() {
  platform::netStartup();
  // Port 0 lets the system pick a free port, which localPort() then reads back, so tests running
  // side by side do not collide.
  socket_ = platform::udpBind(0x7f000001, 0);
  port_ = platform::localPort(socket_);
}

UdpReceiver::~UdpReceiver() { platform::closeSocket(socket_); }

bool UdpReceiver::receive(std::string* datagram, int timeoutMs) {
  std::vector<platform::Socket> ready;
  if (platform::waitReadable({socket_}, timeoutMs, &ready) <= 0) return false;
  // Larger than any UDP datagram over IPv4 (65507 bytes of payload), so none is cut.
  char buf[70000];
  int n = platform::udpReceive(socket_, buf, sizeof buf, nullptr);
  if (n < 0) return false;
  datagram->assign(buf, static_cast<std::size_t>(n));
  return true;
}

std::vector<std::string> UdpReceiver::drain(int quietMs) {
  std::vector<std::string> out;
  std::string d;
  while (receive(&d, quietMs)) out.push_back(d);
  return out;
}

std::vector<std::string> datagramTexts(std::vector<std::string> datagrams) {
  for (std::string& d : datagrams) {
    if (!d.empty() && d.back() == '\0') d.pop_back();
  }
  return datagrams;
}

namespace {

std::size_t failingWritesLeft = 0;

std::size_t failingWrite(const void* data, std::size_t size, std::size_t count, std::FILE* file) {
  std::size_t bytes = size * count;
  // With 10 bytes left, a write of 15 puts 10 into the file and reports 10 items of size 1; the
  // next write reports 0.
  std::size_t take = bytes < failingWritesLeft ? bytes : failingWritesLeft;
  std::size_t written = take ? std::fwrite(data, 1, take, file) : 0;
  failingWritesLeft -= written;
  return size ? written / size : 0;
}

}  // namespace

FailingWrites::FailingWrites(std::size_t allowedBytes) {
  failingWritesLeft = allowedBytes;
  platform::setFileWriteFunction(failingWrite);
}

FailingWrites::~FailingWrites() { platform::setFileWriteFunction(nullptr); }

}  // namespace testsupport
