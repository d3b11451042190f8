/*
 * Matches names without regard to case on a file system that tells cases apart, folding only A-Z
 * so that the result does not depend on the locale. A lookup first refuses names that could leave
 * the folder, then tries the exact spelling, and only then walks a sorted listing. Key paths are
 * split separately, and each level can then be looked up in the folder found for the one before.
 */
#include "host_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace platform {
namespace host {

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(std::string s) {
  for (char& c : s) c = fold(c);
  return s;
}

// Uses stat, so a symbolic link counts as what it points to. An entry that cannot be examined is
// of neither kind.
bool isKind(const std::string& path, bool directory) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

}  // namespace

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::vector<std::string> listEntries(const std::string& dir, bool directories) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (isKind(dir + "/" + n, directories)) names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return folded(a) < folded(b); });
  return names;
}

std::string findEntry(const std::string& dir, const std::string& name, bool directory) {
  if (!isPlainName(name)) return std::string();
  // The exact name first: the usual case, and one stat instead of a listing.
  if (isKind(dir + "/" + name, directory)) return name;
  for (const std::string& n : listEntries(dir, directory)) {
    // If several entries differ only in case, the first in sorted order wins.
    if (sameName(n, name)) return n;
  }
  return std::string();
}

bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::vector<std::string> keyLevels(const std::string& path) {
  std::vector<std::string> levels;
  std::string cur;
  bool plain = true;
  auto take = [&]() {
    if (cur.empty()) return;
    // One bad level spoils the whole path: "a\..\b" yields a single level holding a zero byte,
    // which isPlainName refuses.
    if (!isPlainName(cur)) plain = false;
    levels.push_back(cur);
    cur.clear();
  };
  for (char c : path) {
    if (c == '\\') {
      take();
    } else {
      cur += c;
    }
  }
  take();
  // A level that would leave the key's folder names no key of the host.
  if (!plain) levels.assign(1, std::string(1, '\0'));
  return levels;
}

}  // namespace host
}  // namespace platform
