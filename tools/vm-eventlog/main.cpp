// vm-eventlog: writes event records, clears logs and registers logs and
// sources, for operators and tests. On posix it works on the host event
// log store and host registry under $VM_HOST_ROOT; on win32 on the real
// event log and registry.
//
//   vm-eventlog register LOG [SOURCE [MESSAGEFILE]]
//   vm-eventlog write LOG SOURCE EVENTID TYPE [STRING...]
//   vm-eventlog clear LOG
//
// EVENTID is the full 32-bit identifier (decimal or 0x hex); TYPE is a
// number or one of success, error, warning, information, auditsuccess,
// auditfailure.
//
// Arguments are UTF-8. Log names, source names and message file paths are
// converted to the narrow code page the agent reads them in (win32: the
// ANSI code page; host: Latin-1), so a source registered with a non-ASCII
// name is found by the agent; the record's strings stay as given.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/eventlog.h"
#include "platform/files.h"
#include "platform/hostroot.h"
#include "platform/registry.h"
#include "platform/syserror.h"

namespace {

const char* const kEventlogKey = "SYSTEM\\CurrentControlSet\\Services\\Eventlog";

int usage() {
  std::fprintf(stderr,
               "usage: vm-eventlog register LOG [SOURCE [MESSAGEFILE]]\n"
               "       vm-eventlog write LOG SOURCE EVENTID TYPE [STRING...]\n"
               "       vm-eventlog clear LOG\n");
  return 2;
}

bool parseNumber(const char* text, unsigned long max, unsigned long* value) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 0);
  if (!*text || *end || v > max) return false;
  *value = static_cast<unsigned long>(v);
  return true;
}

bool parseType(const char* text, std::uint16_t* type) {
  static const struct {
    const char* name;
    std::uint16_t value;
  } kTypes[] = {{"success", 0}, {"error", 1}, {"warning", 2}, {"information", 4}, {"auditsuccess", 8},
                {"auditfailure", 16}};
  for (const auto& t : kTypes) {
    if (std::strcmp(text, t.name) == 0) {
      *type = t.value;
      return true;
    }
  }
  unsigned long v = 0;
  if (!parseNumber(text, 0xffff, &v)) return false;
  *type = static_cast<std::uint16_t>(v);
  return true;
}

// Makes the host root folder named by VM_HOST_ROOT, with the folders above
// it, when it does not exist yet (on win32 the variable has no effect).
// False, with the reason printed, when it cannot be made.
bool makeHostRoot() {
  const std::string root = platform::hostRoot();
  if (root.empty()) return true;
  for (std::string::size_type at = 1; at <= root.size(); ++at) {
    if (at < root.size() && root[at] != '/' && root[at] != '\\') continue;
    const std::string folder = root.substr(0, at);
    if (platform::makeDirectory(folder)) continue;
    unsigned long code = platform::lastSystemError();
    if (at < root.size()) continue;  // an upper folder may exist without being ours to make
    std::fprintf(stderr, "vm-eventlog: cannot make the host folder '%s': %s\n", root.c_str(),
                 platform::systemErrorDescription(code).c_str());
    return false;
  }
  return true;
}

// The failure with the system's reason for it.
int fail(const char* what, unsigned long code) {
  std::string reason = platform::systemErrorDescription(code);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) reason.pop_back();
  std::fprintf(stderr, "vm-eventlog: %s failed (error %lu: %s)\n", what, code, reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string command = argv[1];
  std::string log = platform::narrowFromUtf8(argv[2]);
  if (command == "register" && argc <= 5) {
    if (!makeHostRoot()) return 1;
    std::string key = std::string(kEventlogKey) + "\\" + log;
    if (!platform::createLocalMachineKey(key)) return fail("registering the log", platform::lastSystemError());
    unsigned long made = platform::createEventLog(log);
    if (made != 0) return fail("making the log", made);
    if (argc >= 4) {
      std::string sourceKey = key + "\\" + platform::narrowFromUtf8(argv[3]);
      bool ok = argc == 5 ? platform::setLocalMachineString(sourceKey, "EventMessageFile",
                                                            platform::narrowFromUtf8(argv[4]))
                          : platform::createLocalMachineKey(sourceKey);
      if (!ok) return fail("registering the source", platform::lastSystemError());
    }
    return 0;
  }
  if (command == "write" && argc >= 6) {
    platform::EventToWrite event;
    event.logName = log;
    event.sourceName = argv[3];
    unsigned long id = 0;
    if (!parseNumber(argv[4], 0xffffffffUL, &id) || !parseType(argv[5], &event.eventType)) return usage();
    event.eventId = static_cast<std::uint32_t>(id);
    for (int i = 6; i < argc; ++i) event.strings.push_back(argv[i]);
    unsigned long r = platform::writeEvent(event);
    return r == 0 ? 0 : fail("writing the record", r);
  }
  if (command == "clear" && argc == 3) {
    unsigned long r = platform::clearEventLog(log);
    return r == 0 ? 0 : fail("clearing the log", r);
  }
  return usage();
}
