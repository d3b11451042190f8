// POSIX files behind platform/files.h.
#include "platform/files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <climits>

namespace platform {

bool fileStatus(const std::string& path, FileStatus* status) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  status->size = static_cast<std::int64_t>(st.st_size);
  status->accessTime = static_cast<std::int64_t>(st.st_atime);
  status->modifyTime = static_cast<std::int64_t>(st.st_mtime);
  status->changeTime = static_cast<std::int64_t>(st.st_ctime);
  status->isDirectory = S_ISDIR(st.st_mode);
  return true;
}

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool renameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool copyFile(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return false;
  }
  char buf[65536];
  bool ok = true;
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
    if (std::fwrite(buf, 1, n, out) != n) {
      ok = false;
      break;
    }
  }
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  if (std::fclose(out) != 0) ok = false;
  return ok;
}

bool setCurrentDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string currentDirectory() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return std::string();
  return buf;
}

bool listMatching(const std::string& pattern, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  std::string::size_type cut = pattern.find_last_of("/\\");
  std::string dir = cut == std::string::npos ? "." : pattern.substr(0, cut);
  std::string name = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  if (dir.empty()) dir = "/";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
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
  return std::string(buf, static_cast<std::size_t>(n));
}

bool makeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  FileStatus st;
  return fileStatus(path, &st) && st.isDirectory;
}

}  // namespace platform
