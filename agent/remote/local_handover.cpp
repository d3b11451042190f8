// The agent's side of the local configuration hand-over.
#include "agent/remote/local_handover.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/stdio_file.h"

namespace agent {

namespace {

const char kReconfigured[] =
    "Vormetta Syslog Service reconfigured at local address. Process will now resume execution with the new "
    "configuration parameters.";
const char kLocallyModified[] = "Configuration file locally modified.";
const char kNotARegularFile[] = "Handed-over configuration is not a regular file, left alone: ";

}  // namespace

LocalHandover::LocalHandover(std::string configFile, MessageSink& sink)
    : configFile_(std::move(configFile)), lockFile_(configFile_ + "_lck"), newFile_(configFile_ + "_new"), sink_(sink) {}

bool LocalHandover::installHandedOverConfiguration() {
  // The tool makes the lock before it starts writing the file and removes it
  // once the file is complete, so a locked file may still be partial.
  if (!platform::fileExists(newFile_) || platform::fileExists(lockFile_)) return false;
  // Only a plain file is a configuration: copying a folder (or a device)
  // would empty the configuration file and reload it at every pass. It is
  // left where it is, with one program-log line while it stays.
  platform::FileStatus st;
  if (!platform::fileStatus(newFile_, &st) || !st.isRegularFile) {
    if (!notRegularReported_) sink_.programLog(kNotARegularFile + newFile_);
    notRegularReported_ = true;
    return false;
  }
  notRegularReported_ = false;
  // Copied byte for byte: the reader reads the configuration as raw bytes,
  // and a text-mode read on win32 would end the copy at a Ctrl-Z byte (and
  // turn lone line feeds into carriage return and line feed).
  platform::StdioFile in(newFile_, "rb");
  if (!in) return false;
  // The new text replaces the configuration in one rename, so a read or a
  // write that fails midway leaves the old file whole. Nothing is reported;
  // the next pass tries again while the handed-over file is there.
  platform::ReplacingFileWriter out;
  if (!out.open(configFile_, false)) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0) {
    if (!out.write(buf, n)) break;
  }
  bool readFailed = std::ferror(in.get()) != 0;
  in.close();  // before the handed-over file is removed
  if (readFailed) return false;
  if (!out.commit()) return false;
  platform::removeFile(newFile_);
  platform::removeFile(lockFile_);
  return true;
}

void LocalHandover::configurationReloaded() {
  sink_.sendOwn(OwnFacility::Internal, OwnSeverity::Notice, kReconfigured);
  sink_.programLog(kLocallyModified);
}

}  // namespace agent
