// POSIX files behind platform/files.h.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>

namespace platform {

// The creation time is the birth time that statx reports. The status change
// time is no stand-in: every write sets it to the modification time, so an
// old file that was just written to would look brand new. Where the kernel or
// the file system records no birth time, the creation time is 0 (unknown).
bool fileStatus(const std::string& path, FileStatus* status) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
    status->size = static_cast<std::int64_t>(sx.stx_size);
    status->accessTime = static_cast<std::int64_t>(sx.stx_atime.tv_sec);
    status->modifyTime = static_cast<std::int64_t>(sx.stx_mtime.tv_sec);
    // The mask tells whether the birth time was really filled in; a request for it does not
    // guarantee that.
    status->creationTime = (sx.stx_mask & STATX_BTIME) ? static_cast<std::int64_t>(sx.stx_btime.tv_sec) : 0;
    status->isDirectory = S_ISDIR(sx.stx_mode);
    status->isRegularFile = S_ISREG(sx.stx_mode);
    return true;
  }
  // Only a missing system call leads to the fallback; other errors, such as a path that does not
  // exist, are final.
  if (errno != ENOSYS) return false;
  // A kernel without statx: no birth time.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  status->size = static_cast<std::int64_t>(st.st_size);
  status->accessTime = static_cast<std::int64_t>(st.st_atime);
  status->modifyTime = static_cast<std::int64_t>(st.st_mtime);
  status->creationTime = 0;
  status->isDirectory = S_ISDIR(st.st_mode);
  status->isRegularFile = S_ISREG(st.st_mode);
  return true;
}

// access follows symbolic links, so a link whose target is gone counts as missing, while a
// directory counts as existing.
bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// rename replaces an existing file at the new path in one step, and fails when the two paths are
// on different file systems.
bool renameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool copyFile(const std::string& from, const std::string& to) {
  StdioFile in(from, "rb");
  if (!in) return false;
  StdioFile out(to, "wb");
  if (!out) return false;
  char buf[65536];
  bool ok = true;
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0) {
    if (std::fwrite(buf, 1, n, out.get()) != n) {
      ok = false;
      break;
    }
  }
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  if (std::ferror(in.get())) ok = false;
  // close comes first in the condition so that it runs even after a failed copy; its result counts
  // because buffered bytes may be written only then.
  return out.close() && ok;
}

bool setCurrentDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string currentDirectory() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return std::string();
  return buf;
}

// Entries come in the order readdir gives them, unsorted. A directory without a match still
// returns true, with an empty list; false means it could not be opened.
bool listMatching(const std::string& pattern, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  std::string::size_type cut = pattern.find_last_of("/\\");
  std::string dir = cut == std::string::npos ? "." : pattern.substr(0, cut);
  std::string name = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  // A pattern such as "/x*" leaves nothing before its separator and means the root directory.
  if (dir.empty()) dir = "/";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // With FNM_PERIOD a leading dot must be spelled out, so "*" does not list ".hidden".
    if (::fnmatch(name.c_str(), n.c_str(), FNM_PERIOD) != 0) continue;
    DirectoryEntry entry;
    entry.name = n;
    if (!fileStatus(dir + "/" + n, &entry.status)) continue;  // vanished meanwhile
    entries->push_back(entry);
  }
  ::closedir(d);
  return true;
}

std::string programPath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  // readlink adds no terminating zero, so the string is built from the returned length.
  return std::string(buf, static_cast<std::size_t>(n));
}

bool makeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // A directory that is already there counts as success. mkdir makes one level only, so the parent
  // must exist.
  return isDirectory(path);
}

bool removeDirectory(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

char pathSeparator() { return '/'; }

// With /var/log as the current directory, "../run/./x" becomes "/var/run/x". Symbolic links are
// not resolved, and an empty path stays empty.
std::string fullPath(const std::string& path) {
  if (path.empty()) return std::string();
  std::string whole = path[0] == '/' ? path : currentDirectory() + "/" + path;
  // Resolved by the text alone, as GetFullPathName does: the levels need not exist.
  std::vector<std::string> levels;
  std::size_t start = 0;
  while (start <= whole.size()) {
    std::size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    std::string level = whole.substr(start, end - start);
    if (level == "..") {
      // A ".." at the root has no level to remove and is dropped, so "/../a" gives "/a".
      if (!levels.empty()) levels.pop_back();
    } else if (!level.empty() && level != ".") {
      levels.push_back(level);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& level : levels) out += "/" + level;
  // Without any level left the path is the root itself, which the loop would have written as an
  // empty string.
  return out.empty() ? "/" : out;
}

bool setFileTimes(const std::string& path, std::int64_t accessTime, std::int64_t modifyTime) {
  struct timespec times[2] = {};
  // utimensat takes the access time first and the modification time second; the nanoseconds stay
  // 0.
  times[0].tv_sec = static_cast<time_t>(accessTime);
  times[1].tv_sec = static_cast<time_t>(modifyTime);
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool FileReader::open(const std::string& path, std::int64_t offset) {
  // Releases the file of an earlier open. handle_ is then set only after the checks below pass, so
  // a failed open leaves the reader closed.
  close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // A directory opens for reading on POSIX but holds no bytes to read; it
  // fails here as it does on Windows.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || offset < 0 ||
      ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(-1)) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

// May return fewer bytes than asked for. 0 stands for the end of the file, an error or a closed
// reader alike.
std::size_t FileReader::read(char* buffer, std::size_t n) {
  if (handle_ < 0) return 0;
  for (;;) {
    ssize_t got = ::read(static_cast<int>(handle_), buffer, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    // A read interrupted by a signal before any byte arrived is tried again, or it would look like
    // the end of the file.
    if (errno != EINTR) return 0;
  }
}

void FileReader::close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  // The negative value marks the reader as closed, so a second close does not touch a descriptor
  // number that may since belong to another file.
  handle_ = -1;
}

}  // namespace platform

namespace platform {

bool flushToDisk(std::FILE* file) {
  // The stdio buffer must reach the kernel first, because fsync only writes out what the kernel
  // already holds.
  if (std::fflush(file) != 0) return false;
  return ::fsync(::fileno(file)) == 0;
}

// The inode number stays with a file renamed within its file system, so it follows the file and
// not the path.
bool fileIdentity(const std::string& path, std::uint64_t* identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  *identity = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

}  // namespace platform
