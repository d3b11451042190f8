// Files and directories beyond what <cstdio> offers: status with the three
// times, removal, renaming, the working directory and wildcard listings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/stdio_file.h"

namespace platform {

struct FileStatus {
  std::int64_t size = 0;
  std::int64_t accessTime = 0;  // seconds since 1970
  std::int64_t modifyTime = 0;
  // When the file was made: the creation time on win32, the birth time on
  // posix; 0 where the file system records none.
  std::int64_t creationTime = 0;
  bool isDirectory = false;
  bool isRegularFile = false;  // a plain file: no directory, device, pipe or socket
};

// Returns false when the path does not exist or cannot be examined.
bool fileStatus(const std::string& path, FileStatus* status);
bool fileExists(const std::string& path);
// True when the path names a directory.
inline bool isDirectory(const std::string& path) {
  FileStatus st;
  return fileStatus(path, &st) && st.isDirectory;
}
bool removeFile(const std::string& path);
// Replaces an existing target.
bool renameFile(const std::string& from, const std::string& to);
bool copyFile(const std::string& from, const std::string& to);

bool setCurrentDirectory(const std::string& path);
std::string currentDirectory();

struct DirectoryEntry {
  std::string name;  // without the directory
  FileStatus status;
};

// Lists the entries of a directory whose names match a wildcard pattern
// ("*" and "?", compared as the system does: without regard to case on
// win32, exactly on posix). "pattern" is "dir/name-pattern" or
// "dir\\name-pattern" or a bare name pattern for the current directory.
// "." and ".." are never listed. Returns false when the directory cannot
// be read.
bool listMatching(const std::string& pattern, std::vector<DirectoryEntry>* entries);

// The full path of the running program file (GetModuleFileName on win32,
// /proc/self/exe on posix), empty on failure.
std::string programPath();

// Makes a directory (one level); true when it exists afterwards.
bool makeDirectory(const std::string& path);
// Removes an empty directory; false when it is missing or still holds
// anything.
bool removeDirectory(const std::string& path);

// The separator the system writes between a folder and a name in a path:
// a backslash on win32, "/" on posix.
char pathSeparator();

// The absolute form of a path, relative ones taken from the current
// directory, "." and ".." resolved (GetFullPathName on win32); empty on
// failure.
std::string fullPath(const std::string& path);

// Sets a file's last access and modification times (seconds since 1970).
bool setFileTimes(const std::string& path, std::int64_t accessTime, std::int64_t modifyTime);

// A file opened for reading raw bytes from a 64-bit offset. The file stays
// shared: writers may append to it, truncate, rename or delete it while it
// is open. Byte offsets are file offsets on every target (no text-mode
// translation; the caller handles carriage returns).
class FileReader {
 public:
  FileReader() = default;
  ~FileReader() { close(); }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens path and moves to offset. False when the path cannot be opened,
  // is a directory, or the offset cannot be reached.
  bool open(const std::string& path, std::int64_t offset);
  // Reads up to n bytes into buffer; 0 at the end of the file, on a read
  // error, or when nothing is open.
  std::size_t read(char* buffer, std::size_t n);
  void close();

 private:
  std::intptr_t handle_ = -1;
};

// A file written whole or not at all. The content goes to a work file
// beside the target (the target's name + "_part"), which replaces the target
// in one rename once everything was written (MoveFileExA with
// replace-existing on win32, rename on posix). Until then, and whenever a
// write or the close fails, the target stays as it was.
class ReplacingFileWriter {
 public:
  ReplacingFileWriter() = default;
  ~ReplacingFileWriter() { abandon(); }
  ReplacingFileWriter(const ReplacingFileWriter&) = delete;
  ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

  // Text mode writes a line feed as carriage return and line feed on
  // win32. False when the work file cannot be made. With durable, commit
  // also has the system write the work file to the disk before the rename,
  // so not even a power failure can leave a renamed file without its
  // content.
  bool open(const std::string& target, bool textMode, bool durable = false);
  // False once any write has failed; later writes are not tried.
  bool write(const char* data, std::size_t n);
  // Closes the work file and renames it over the target. False, with the
  // work file removed and the target untouched, when anything failed.
  bool commit();
  // Drops the work file; the target stays as it was.
  void abandon();

 private:
  StdioFile file_;
  std::string target_;
  std::string work_;
  bool failed_ = false;
  bool durable_ = false;
};

// Has the system write a stream's buffered and cached data to the disk
// (fflush, then fsync on posix, FlushFileBuffers on win32). True on success.
bool flushToDisk(std::FILE* file);

// What tells one file from another under the same path: the inode number
// on posix, the file index on win32. False when the path cannot be opened.
bool fileIdentity(const std::string& path, std::uint64_t* identity);

// Writes n bytes to a stream. Every write of a ReplacingFileWriter and of
// the remote uploads goes through it. True when all n bytes were written.
bool writeToFile(std::FILE* file, const void* data, std::size_t n);

// The seam behind writeToFile, for tests that make a write fail midway:
// the function is called like fwrite. nullptr puts fwrite back.
using FileWriteFunction = std::size_t (*)(const void* data, std::size_t size, std::size_t count, std::FILE* file);
void setFileWriteFunction(FileWriteFunction function);

}  // namespace platform
