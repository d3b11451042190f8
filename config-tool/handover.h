// The configuration tool's side of the local hand-over: the validated
// working copy is dropped beside the agent's live configuration under a
// lock, and the tool waits up to ten seconds for the agent to take it.
#pragma once

#include <functional>
#include <string>

#include "config-tool/validator.h"
#include "platform/clock.h"

namespace configtool {

// The agent's configuration and the three work files, in the agent's folder.
struct HandoverFiles {
  explicit HandoverFiles(const std::string& folder = ".")
      : config(folder + "/QX-sysmsg.cnf"),
        workingCopy(config + "_tmp"),
        handedOver(config + "_new"),
        lock(config + "_lck") {}
  std::string config;
  std::string workingCopy;
  std::string handedOver;
  std::string lock;
};

// The file operations of the hand-over, so that tests can watch their order
// or make one fail. DiskFiles is the real one.
class HandoverFileSystem {
 public:
  virtual ~HandoverFileSystem() = default;
  virtual Verdict validate(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual void remove(const std::string& path) = 0;
  // Creates an empty file (or empties it); false when it cannot be made.
  virtual bool createEmpty(const std::string& path) = 0;
  // Copies the lines of `from` to `to`, each with a line feed, leaving out
  // an empty line that would start the file or follow an empty line.
  virtual bool copyCompacted(const std::string& from, const std::string& to) = 0;
};

class DiskFiles : public HandoverFileSystem {
 public:
  Verdict validate(const std::string& path) override { return validateFile(path); }
  bool exists(const std::string& path) override;
  void remove(const std::string& path) override;
  bool createEmpty(const std::string& path) override;
  bool copyCompacted(const std::string& from, const std::string& to) override;
};

// Copies a text file line by line, every line (a last one without a line
// feed included) written with a line feed in text mode. With `compact`, an
// empty line that would start the file or follow an empty line is left
// out. `edit` may replace a line.
enum class CopyResult { Copied, CannotRead, CannotWrite };
CopyResult copyLines(const std::string& from, const std::string& to, bool compact,
               const std::function<std::string(const std::string&)>& edit = nullptr);

enum class HandoverResult {
  HandedOver,   // the agent took the file
  Refused,      // the validator refused the working copy; its box was shown
  NotTaken,     // the agent did not take the file within ten seconds
  CannotWrite,  // the lock or the handed-over file could not be written
};

// One message box, shown modally.
using ShowBox = std::function<void(const std::string& text)>;

// Hands the working copy over: validate it, lock, copy it to the handed-over
// file, unlock, then wait one second at a time, at most ten times, while the
// handed-over file is there. Every outcome but HandedOver removes the three
// work files and shows one box; HandedOver removes the working copy and the
// lock. supportContact ends the boxes.
HandoverResult handOver(const HandoverFiles& files, HandoverFileSystem& fs, platform::Clock& clock,
                        const ShowBox& showBox, const std::string& supportContact);

// The three work files, removed when an edit is abandoned and when the tool
// closes.
void removeWorkFiles(const HandoverFiles& files, HandoverFileSystem& fs);

}  // namespace configtool
