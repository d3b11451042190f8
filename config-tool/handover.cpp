// The tool's side of the local configuration hand-over.
#include "config-tool/handover.h"

#include <cstdio>

#include "common/line_reader.h"
#include "config-tool/message_boxes.h"
#include "platform/files.h"
#include "platform/stdio_file.h"

namespace configtool {

namespace {

// The agent looks once per main-loop pass, about once a second.
constexpr int kWaitMs = 1000;
constexpr int kMaxWaits = 10;

const char kNotTaken[] = "Edit Failed. Agent may be stopped or busy. Retry operation...";

}  // namespace

CopyResult copyLines(const std::string& from, const std::string& to, bool compact,
                     const std::function<std::string(const std::string&)>& edit) {
  platform::StdioFile in(from, "rb");
  if (!in) return CopyResult::CannotRead;
  // Text mode: CR LF line ends on Windows, as the agent and Notepad read them.
  platform::StdioFile out(to, "w");
  if (!out) return CopyResult::CannotWrite;
  common::LineRules rules;
  rules.maxChars = static_cast<std::size_t>(-1);  // every character of every line is carried over
  std::string line;
  bool ok = true;
  bool lastEmpty = true;  // an empty line would start the file
  while (ok && common::readLine(in.get(), rules, &line) == common::LineResult::Line) {
    if (compact && line.empty() && lastEmpty) continue;
    lastEmpty = line.empty();
    if (edit) line = edit(line);
    ok = std::fwrite(line.data(), 1, line.size(), out.get()) == line.size() && std::fputc('\n', out.get()) != EOF;
  }
  bool readOk = !std::ferror(in.get());
  in.close();
  if (!out.close()) ok = false;
  if (!readOk) return CopyResult::CannotRead;
  return ok ? CopyResult::Copied : CopyResult::CannotWrite;
}

bool DiskFiles::exists(const std::string& path) { return platform::fileExists(path); }

void DiskFiles::remove(const std::string& path) { platform::removeFile(path); }

bool DiskFiles::createEmpty(const std::string& path) {
  return platform::StdioFile(path, "w").close();
}

bool DiskFiles::copyCompacted(const std::string& from, const std::string& to) {
  return copyLines(from, to, true) == CopyResult::Copied;
}

void removeWorkFiles(const HandoverFiles& files, HandoverFileSystem& fs) {
  fs.remove(files.workingCopy);
  fs.remove(files.handedOver);
  fs.remove(files.lock);
}

HandoverResult handOver(const HandoverFiles& files, HandoverFileSystem& fs, platform::Clock& clock,
                        const ShowBox& showBox, const std::string& supportContact) {
  Verdict verdict = fs.validate(files.workingCopy);
  if (!verdict.accepted) {
    removeWorkFiles(files, fs);
    showBox(validatorBoxText(verdict, supportContact));
    return HandoverResult::Refused;
  }
  // The lock stands before the handed-over file is begun and goes only once
  // it is complete and closed: the agent never takes a partial file.
  if (!fs.createEmpty(files.lock)) {
    removeWorkFiles(files, fs);
    showBox(errorBoxText("Anomalous. Cannot open \"./QX-sysmsg.cnf_lck\" file.", supportContact));
    return HandoverResult::CannotWrite;
  }
  if (!fs.copyCompacted(files.workingCopy, files.handedOver)) {
    removeWorkFiles(files, fs);
    showBox(errorBoxText("Anomalous. Cannot open \"./QX-sysmsg.cnf_new\" file.", supportContact));
    return HandoverResult::CannotWrite;
  }
  fs.remove(files.workingCopy);
  fs.remove(files.lock);

  for (int waits = 0; waits < kMaxWaits && fs.exists(files.handedOver); ++waits) clock.sleepMs(kWaitMs);
  if (fs.exists(files.handedOver)) {
    removeWorkFiles(files, fs);
    showBox(errorBoxText(kNotTaken, supportContact));
    return HandoverResult::NotTaken;
  }
  fs.remove(files.workingCopy);
  fs.remove(files.lock);
  return HandoverResult::HandedOver;
}

}  // namespace configtool
