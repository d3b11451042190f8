// Win32 files behind platform/files.h.
#include "platform/files.h"

#include <windows.h>
#include <io.h>

#include <cstdio>

namespace platform {

namespace {

// FILETIME (100 ns since 1601) to seconds since 1970.
std::int64_t unixSeconds(const FILETIME& ft) {
  ULARGE_INTEGER u;
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  // Without this test an unset time would come out as -11644473600.
  if (u.QuadPart == 0) return 0;
  // The division drops fractions of a second: 116444736015000000 gives 11644473601, and so 1.
  return static_cast<std::int64_t>(u.QuadPart / 10000000ULL) - 11644473600LL;
}

void fill(const WIN32_FILE_ATTRIBUTE_DATA& a, FileStatus* st) {
  // The high half is widened before the shift, or its bits would be lost. A 5 GiB file has high 1
  // and low 1073741824, which gives 5368709120.
  st->size = (static_cast<std::int64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
  st->accessTime = unixSeconds(a.ftLastAccessTime);
  st->modifyTime = unixSeconds(a.ftLastWriteTime);
  st->creationTime = unixSeconds(a.ftCreationTime);
  st->isDirectory = (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  st->isRegularFile = (a.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

bool fileStatus(const std::string& path, FileStatus* status) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return false;
  fill(a, status);
  return true;
}

bool fileExists(const std::string& path) {
  // Directories count as existing too. A path whose attributes cannot be read gives false.
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool removeFile(const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; }

bool renameFile(const std::string& from, const std::string& to) {
  // An existing target file is replaced. Copying is not allowed as a fallback, so moving a file to
  // another volume fails.
  return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool copyFile(const std::string& from, const std::string& to) {
  // FALSE switches off the check for an existing target, which is then overwritten.
  return ::CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

bool setCurrentDirectory(const std::string& path) { return ::SetCurrentDirectoryA(path.c_str()) != 0; }

std::string currentDirectory() {
  char buf[MAX_PATH + 1];
  DWORD n = ::GetCurrentDirectoryA(sizeof buf, buf);
  // With too small a buffer the call returns the size it needs, not a length, so such an n must
  // not be used to build the string.
  if (n == 0 || n >= sizeof buf) return std::string();
  return std::string(buf, n);
}

bool listMatching(const std::string& pattern, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  WIN32_FIND_DATAA fd;
  HANDLE h = ::FindFirstFileA(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) {
    // No match is an empty listing, not a failure.
    DWORD e = ::GetLastError();
    // A missing directory gives a different code, ERROR_PATH_NOT_FOUND, and so returns false.
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES;
  }
  // FindFirstFileA has already delivered the first entry, so the body runs before the first
  // FindNextFileA.
  do {
    std::string n = fd.cFileName;
    // In a do-while loop, continue goes on to the condition, so the search still advances.
    if (n == "." || n == "..") continue;
    DirectoryEntry entry;
    entry.name = n;
    // The search data already holds what fill needs, which saves a query for each file.
    WIN32_FILE_ATTRIBUTE_DATA a;
    a.dwFileAttributes = fd.dwFileAttributes;
    a.ftCreationTime = fd.ftCreationTime;
    a.ftLastAccessTime = fd.ftLastAccessTime;
    a.ftLastWriteTime = fd.ftLastWriteTime;
    a.nFileSizeHigh = fd.nFileSizeHigh;
    a.nFileSizeLow = fd.nFileSizeLow;
    fill(a, &entry.status);
    entries->push_back(entry);
  } while (::FindNextFileA(h, &fd));
  ::FindClose(h);
  return true;
}

std::string programPath() {
  char buf[512 + 1];
  DWORD n = ::GetModuleFileNameA(nullptr, buf, 512);
  // A path that does not fit is cut and reported as 512, so that value counts as failure.
  if (n == 0 || n >= 512) return std::string();
  return std::string(buf, n);
}

bool makeDirectory(const std::string& path) {
  if (::CreateDirectoryA(path.c_str(), nullptr)) return true;
  // Creation also fails if the directory is already there, which counts as success. Missing
  // parents are not created.
  return isDirectory(path);
}

namespace {

// Reverses unixSeconds for whole seconds: 1 becomes 116444736010000000.
FILETIME fileTimeOf(std::int64_t unixSeconds) {
  ULARGE_INTEGER u;
  u.QuadPart = static_cast<ULONGLONG>(unixSeconds + 11644473600LL) * 10000000ULL;
  FILETIME ft;
  ft.dwLowDateTime = u.LowPart;
  ft.dwHighDateTime = u.HighPart;
  return ft;
}

}  // namespace

bool removeDirectory(const std::string& path) { return ::RemoveDirectoryA(path.c_str()) != 0; }

char pathSeparator() { return '\\'; }

// Works on the text of the path and the current directory; the file need not exist.
std::string fullPath(const std::string& path) {
  char buf[MAX_PATH];
  DWORD n = ::GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  if (n == 0 || n >= sizeof buf) return std::string();
  return std::string(buf, n);
}

bool setFileTimes(const std::string& path, std::int64_t accessTime, std::int64_t modifyTime) {
  // The backup flag lets directories be opened as well, and the access asked for covers attributes
  // only, not contents.
  HANDLE h = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME a = fileTimeOf(accessTime);
  FILETIME m = fileTimeOf(modifyTime);
  // The null pointer leaves the creation time as it was.
  BOOL ok = ::SetFileTime(h, nullptr, &a, &m);
  ::CloseHandle(h);
  return ok != 0;
}

// Any file already open is closed first, so after a failed open the reader holds none.
bool FileReader::open(const std::string& path, std::int64_t offset) {
  close();
  if (offset < 0) return false;
  // Log writers keep their files open; share everything so that neither
  // side blocks the other. A directory cannot be opened without
  // FILE_FLAG_BACKUP_SEMANTICS, so it fails here.
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER to;
  to.QuadPart = offset;
  // An offset beyond the end is accepted here; reads from there return 0.
  if (!::SetFilePointerEx(h, to, nullptr, FILE_BEGIN)) {
    ::CloseHandle(h);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return true;
}

// Returns 0 at the end of the file, on an error and when no file is open; the caller cannot tell
// these apart.
std::size_t FileReader::read(char* buffer, std::size_t n) {
  if (handle_ == -1) return 0;
  // ReadFile takes a 32-bit count, so one call is capped at 1 GiB and larger requests come back
  // short.
  DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
  DWORD got = 0;
  if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, want, &got, nullptr)) return 0;
  return got;
}

// Can be called repeatedly, as -1 marks the reader as closed.
void FileReader::close() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

}  // namespace platform

namespace platform {

// The order matters: fflush hands the C library's buffer to the system, then FlushFileBuffers
// pushes the system's own cache to the disk.
bool flushToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  return h != INVALID_HANDLE_VALUE && ::FlushFileBuffers(h) != 0;
}

// The identity is the file index, which is unique only within one volume. *identity is written
// only on success.
bool fileIdentity(const std::string& path, std::uint64_t* identity) {
  // Opened for no access at all, shared every way: a writer holding the log
  // file open is not disturbed.
  HANDLE h = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  if (!ok) return false;
  *identity = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace platform
