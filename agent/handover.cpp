// The agent's side of the local configuration hand-over.
#include "agent/handover.h"

#include <cstdio>

#include "platform/files.h"

namespace agent {

namespace {

const char kReconfigured[] =
    "Vormetta Syslog Service reconfigured at local address. Process will now resume execution with the new "
    "configuration parameters.";
const char kLocallyModified[] = "Configuration file locally modified.";

}  // namespace

HandoverCheck::HandoverCheck(std::string configFile, MessageSink& sink)
    : configFile_(std::move(configFile)), lockFile_(configFile_ + "_lck"), newFile_(configFile_ + "_new"), sink_(sink) {}

bool HandoverCheck::installHandedOverConfiguration() {
  // The tool makes the lock before it starts writing the file and removes it
  // once the file is complete, so a locked file may still be partial.
  if (!platform::fileExists(newFile_) || platform::fileExists(lockFile_)) return false;
  // Text mode on both sides, as the tool writes the file and the reader
  // reads the configuration.
  std::FILE* in = std::fopen(newFile_.c_str(), "r");
  if (!in) return false;
  std::FILE* out = std::fopen(configFile_.c_str(), "w");
  if (!out) {
    // Nothing is reported; the next pass tries again while the file is there.
    std::fclose(in);
    return false;
  }
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, out);
  std::fclose(in);
  std::fclose(out);
  platform::removeFile(newFile_);
  platform::removeFile(lockFile_);
  return true;
}

void HandoverCheck::configurationReloaded() {
  sink_.send("internal", "notice", kReconfigured);
  sink_.programLog(kLocallyModified);
}

}  // namespace agent
