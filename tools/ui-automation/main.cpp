// vm-ui: runs a list of steps against a dialog program and prints what it
// reads, one line per reading step. The first step that fails ends the run
// with a message on standard error and exit status 1 (a program it started
// is then ended).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui_session.h"

namespace {

// Turns the command line into steps in two passes: main first checks every step's name and
// argument count, then hands the steps in order to runStep, which maps each to one UiSession call.
// Both passes use argumentCount to find where the next step begins. The session carries state from
// step to step, so order matters: "window" sets the dialog that the control steps act on, and
// "box" sets the message box that "ok" presses. Exit status 2 means the command line was rejected
// before anything was started.
const char kUsage[] =
    "usage: vm-ui [-t MS] [-d WxH] STEP...\n"
    "  start PROGRAM        start a program (its folder is its working folder;\n"
    "                       under Wine in the virtual desktop \"vm-ui\", 1024x768)\n"
    "  window CAPTION       wait for its dialog with this caption\n"
    "  settext ID TEXT      put TEXT into control ID (WM_SETTEXT)\n"
    "  select ID ITEM       pick the list item ITEM in control ID\n"
    "  click ID             click button ID\n"
    "  check ID | uncheck ID  tick or clear check box ID and click it\n"
    "  enter | escape       press Enter or Escape in the dialog\n"
    "  focus ID             move the keyboard focus to control ID\n"
    "  read ID              print \"ID: TEXT\"\n"
    "  enabled ID           print \"ID: enabled\" or \"ID: disabled\"\n"
    "  waittext ID TEXT     wait until control ID shows TEXT\n"
    "  box                  wait for a message box, print \"box: TEXT\"\n"
    "  nobox                fail if a message box is open\n"
    "  ok                   press OK on the message box\n"
    "  shot FILE            PNG of the message box if one is open, else the dialog\n"
    "  screen FILE          PNG of the whole screen\n"
    "  close                close the dialog, wait for the end, print \"exit: N\"\n"
    "  wait                 wait for the program's end, print \"exit: N\"\n"
    "  detach               leave the program running at the end\n"
    "Waits last at most MS milliseconds (default 10000). Texts are printed with\n"
    "\\r, \\n and \\\\ for carriage return, line feed and backslash.\n";

// The backslash is doubled so that a line break in the text and a typed backslash followed by n
// print differently. Other control characters pass through unchanged.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// Leaves *id untouched on failure. The upper bound is 0xFFFF because the session packs the id into
// the low word of a WM_COMMAND parameter.
bool parseId(const std::string& text, int* id) {
  char* end = nullptr;
  // Base 0 accepts decimal and hexadecimal, so 1001 and 0x3E9 are the same control, but a leading
  // zero means octal: 010 is control 8.
  long value = std::strtol(text.c_str(), &end, 0);
  // The empty text needs its own test: strtol returns 0 for it with end on the terminator, which
  // would pass as control 0.
  if (text.empty() || *end != '\0' || value < 0 || value > 0xFFFF) return false;
  *id = static_cast<int>(value);
  return true;
}

// How many arguments each step takes.
int argumentCount(const std::string& step) {
  // A step added here needs a branch in runStep too; without one it would do nothing and count as
  // a success.
  static const struct {
    const char* name;
    int arguments;
  } steps[] = {{"start", 1}, {"window", 1}, {"settext", 2}, {"select", 2}, {"click", 1},  {"check", 1}, {"uncheck", 1}, {"enter", 0},
               {"escape", 0}, {"read", 1},  {"waittext", 2}, {"box", 0},   {"nobox", 0},  {"ok", 0},
               {"focus", 1},  {"enabled", 1},
               {"shot", 1},  {"screen", 1}, {"close", 0},   {"wait", 0},    {"detach", 0}};
  for (const auto& s : steps) {
    if (step == s.name) return s.arguments;
  }
  // Zero is a valid count, so an unknown step is marked by a negative one.
  return -1;
}

// args must hold exactly argumentCount(step) entries, since they are indexed here without a check.
bool runStep(UiSession& session, const std::string& step, const std::vector<std::string>& args) {
  int id = 0;
  bool needsId = step == "settext" || step == "select" || step == "click" || step == "check" || step == "uncheck" || step == "read" || step == "waittext" ||
                 step == "focus" || step == "enabled";
  // Reported here because the session has not been called yet and so has no error text for it.
  if (needsId && !parseId(args[0], &id)) {
    std::fprintf(stderr, "vm-ui: %s: '%s' is not a control id\n", step.c_str(), args[0].c_str());
    return false;
  }
  bool ok = true;
  std::string text;
  if (step == "start") ok = session.start(args[0]);
  else if (step == "window") ok = session.findWindow(args[0]);
  else if (step == "settext") ok = session.setText(id, args[1]);
  else if (step == "select") ok = session.selectItem(id, args[1]);
  else if (step == "click") ok = session.click(id);
  else if (step == "check" || step == "uncheck") ok = session.setChecked(id, step == "check");
  else if (step == "enter") ok = session.pressKey(VK_RETURN);
  else if (step == "escape") ok = session.pressKey(VK_ESCAPE);
  else if (step == "read") {
    ok = session.readText(id, &text);
    if (ok) std::printf("%d: %s\n", id, escaped(text).c_str());
  } else if (step == "focus") {
    ok = session.focus(id);
  } else if (step == "enabled") {
    // A disabled control is a normal answer and the run goes on; only a missing control fails the
    // step.
    bool enabled = false;
    ok = session.isEnabled(id, &enabled);
    if (ok) std::printf("%d: %s\n", id, enabled ? "enabled" : "disabled");
  } else if (step == "waittext") ok = session.waitText(id, args[1], &text);
  else if (step == "box") {
    ok = session.findMessageBox(&text);
    if (ok) std::printf("box: %s\n", escaped(text).c_str());
  } else if (step == "nobox") ok = session.noMessageBox();
  else if (step == "ok") ok = session.pressOk();
  else if (step == "shot") ok = session.screenshot(args[0], false);
  else if (step == "screen") ok = session.screenshot(args[0], true);
  else if (step == "close") {
    // When the dialog was found but not started by this run, close does not wait and the code
    // printed is 0.
    DWORD code = 0;
    ok = session.close(&code);
    if (ok) std::printf("exit: %lu\n", static_cast<unsigned long>(code));
  } else if (step == "wait") {
    DWORD code = 0;
    ok = session.waitForEnd(&code);
    if (ok) std::printf("exit: %lu\n", static_cast<unsigned long>(code));
  } else if (step == "detach") session.detach();
  // Flushed after each step so that a reader on a pipe gets the line while later steps still run.
  std::fflush(stdout);
  if (!ok) std::fprintf(stderr, "vm-ui: %s: %s\n", step.c_str(), session.error().c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  DWORD timeoutMs = 10000;
  std::size_t at = 0;
  // The options are recognised only in this order, -t before -d, and only ahead of the first step;
  // anywhere else they are taken for steps.
  if (words.size() >= 2 && words[0] == "-t") {
    char* end = nullptr;
    unsigned long value = std::strtoul(words[1].c_str(), &end, 10);
    if (*end != '\0' || value == 0) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    timeoutMs = static_cast<DWORD>(value);
    at = 2;
  }
  // -d: the size of the Wine virtual desktop, for windows larger than 1024x768.
  std::string desktopSize = kDefaultDesktopSize;
  if (words.size() >= at + 2 && words[at] == "-d") {
    unsigned width = 0, height = 0;
    // Catches trailing characters: "1280x1024" converts two fields and passes, "1280x1024p"
    // converts three and is refused, as is "1280x" with one.
    char rest = 0;
    if (std::sscanf(words[at + 1].c_str(), "%ux%u%c", &width, &height, &rest) != 2 || width == 0 || height == 0) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    desktopSize = words[at + 1];
    at += 2;
  }
  if (at >= words.size()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Check the whole list first, so a typo does not leave a program half driven.
  for (std::size_t i = at; i < words.size();) {
    int n = argumentCount(words[i]);
    // The last argument sits at i + n and must lie inside the list: "settext 5" alone has i = 0, n
    // = 2 and size 2, so it is refused.
    if (n < 0 || i + static_cast<std::size_t>(n) >= words.size()) {
      if (n < 0) std::fprintf(stderr, "vm-ui: unknown step '%s'\n", words[i].c_str());
      else std::fprintf(stderr, "vm-ui: %s needs %d argument(s)\n", words[i].c_str(), n);
      std::fputs(kUsage, stderr);
      return 2;
    }
    i += 1 + static_cast<std::size_t>(n);
  }
  // One session serves all the steps. Its destructor ends a started program that is still running,
  // unless "detach" was run, so main must leave by return and not by exit().
  UiSession session(timeoutMs, desktopSize);
  for (std::size_t i = at; i < words.size();) {
    int n = argumentCount(words[i]);
    // For "settext 5 hi" at i = 0 this copies words 1 and 2, and the next step is at 3. The first
    // pass has ruled out a negative n and a range past the end.
    std::vector<std::string> args(words.begin() + static_cast<long>(i) + 1,
                                  words.begin() + static_cast<long>(i) + 1 + n);
    if (!runStep(session, words[i], args)) return 1;
    i += 1 + static_cast<std::size_t>(n);
  }
  return 0;
}
