// Fakes for the wizards' tests: a dialog view that keeps the state of
// every control, a command runner, registry, shell and host lookup that
// record what they are asked, a clock that writes its pauses into the
// same timeline as the commands, and a fixture that works in a fresh
// folder.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "setup/system_services.h"
#include "test_support.h"

namespace setuptest {

struct Control {
  std::string text;
  bool enabled = true;
  bool shown = true;
  bool checked = false;
  std::vector<std::string> items;
  std::string selected;
};

class FakeView : public platform::DialogView {
 public:
  void setText(int control, const std::string& text) override {
    controls[control].text = text;
    if (history[control].empty() || history[control].back() != text) history[control].push_back(text);
  }
  std::string text(int control, std::size_t maxLength) override { return controls[control].text.substr(0, maxLength); }
  void setTextLimit(int, std::size_t) override {}
  void enable(int control, bool enabled) override { controls[control].enabled = enabled; }
  void show(int control, bool shown) override { controls[control].shown = shown; }
  void setFocus(int control) override { focused = control; }
  int focus() override { return focused; }
  void fillList(int control, const std::vector<std::string>& items) override { controls[control].items = items; }
  bool selectListItem(int control, const std::string& item) override {
    for (const std::string& i : controls[control].items) {
      if (i == item) {
        controls[control].selected = item;
        return true;
      }
    }
    return false;
  }
  std::string selectedListItem(int control) override { return controls[control].selected; }
  void setProgressRange(int, int, int) override {}
  void setProgressPosition(int, int) override {}
  void setChecked(int control, bool checked) override { controls[control].checked = checked; }
  bool checked(int control) override { return controls[control].checked; }
  void startTimer(int, unsigned) override {}
  void stopTimer(int) override {}
  void messageBox(const std::string& text, const std::string&) override { boxes.push_back(text); }
  void endDialog(int result) override {
    ended = true;
    endResult = result;
  }

  // What a user does: type into a field, tick a box and click.
  void type(int control, const std::string& text) { controls[control].text = text; }
  void tick(platform::DialogController& c, int control) {
    controls[control].checked = !controls[control].checked;
    c.onControl(control, platform::ControlEvent::Clicked);
  }
  // Clicks a control only when it is enabled and shown, as a user can.
  bool click(platform::DialogController& c, int control) {
    if (!controls[control].enabled || !controls[control].shown) return false;
    c.onControl(control, platform::ControlEvent::Clicked);
    return true;
  }

  std::map<int, Control> controls;
  std::vector<std::string> boxes;
  // Every text each control showed, repeats of the same text once.
  std::map<int, std::vector<std::string>> history;
  int focused = 0;
  bool ended = false;
  int endResult = -1;
};

// One list of what happened, in order: "run <command>", "start <command>"
// (shown, not waited for), "pause <ms>".
using Timeline = std::vector<std::string>;

class TimelineClock : public testsupport::FakeClock {
 public:
  explicit TimelineClock(Timeline& timeline) : timeline_(timeline) {}
  void sleepMs(int ms) override {
    FakeClock::sleepMs(ms);
    timeline_.push_back("pause " + std::to_string(ms));
  }

 private:
  Timeline& timeline_;
};

class FakeRunner : public setup::CommandRunner {
 public:
  explicit FakeRunner(Timeline& timeline) : timeline_(timeline) {}
  int start(const std::string& commandLine, Window window) override {
    commands.push_back(commandLine);
    if (unstartable.count(commandLine)) return 0;
    timeline_.push_back((window == Window::Hidden ? "run " : "start ") + commandLine);
    int id = static_cast<int>(commands.size());
    remainingPolls[id] = pollsRunning;
    return id;
  }
  bool running(int id) override { return remainingPolls[id]-- > 0; }
  void release(int id) override { released.insert(id); }

  std::vector<std::string> commands;
  std::set<std::string> unstartable;
  // How many polls every command is still running for.
  int pollsRunning = 0;
  std::map<int, int> remainingPolls;
  std::set<int> released;

 private:
  Timeline& timeline_;
};

// Keys by their whole path, compared without regard to case as the
// system compares them.
class FakeRegistry : public setup::SetupRegistry {
 public:
  static std::string fold(std::string s) {
    for (char& c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
  }
  bool deleteSubKey(const std::string& parent, const std::string& name) override {
    std::string key = fold(parent + "\\" + name);
    if (undeletable.count(key) || !keys.count(key)) return false;
    keys.erase(key);
    return true;
  }
  Creation createSubKey(const std::string& parent, const std::string& name) override {
    std::string key = fold(parent + "\\" + name);
    if (keys.count(key)) return Creation::OpenedExisting;
    keys[key];
    return Creation::Created;
  }
  bool setString(const std::string& key, const std::string& valueName, const std::string& value) override {
    auto it = keys.find(fold(key));
    if (it == keys.end()) return false;
    it->second[valueName] = value;
    return true;
  }
  bool readString(const std::string& key, const std::string& valueName, std::size_t bufferBytes,
                  std::string* value) override {
    auto it = keys.find(fold(key));
    if (it == keys.end() || !it->second.count(valueName)) return false;
    if (it->second[valueName].size() + 1 > bufferBytes) return false;
    *value = it->second[valueName];
    return true;
  }
  // Lower-cased key path -> value name -> value.
  std::map<std::string, std::map<std::string, std::string>> keys;
  std::set<std::string> undeletable;
};

// Shortcuts are files holding their target and description, so tests can
// read them back; the special folders are whatever the test names.
class FakeShell : public setup::SetupShell {
 public:
  bool environment(const std::string& name, std::string* value) override {
    auto it = env.find(name);
    if (it == env.end()) return false;
    *value = it->second;
    return true;
  }
  bool specialFolder(platform::SpecialFolder folder, std::string* path) override {
    auto it = folders.find(folder);
    if (it == folders.end()) return false;
    *path = it->second;
    return true;
  }
  bool createShortcut(const std::string& linkFile, const std::string& target,
                      const std::string& description) override {
    testsupport::writeFile(linkFile, target + "|" + description);
    return true;
  }
  std::map<std::string, std::string> env;
  std::map<platform::SpecialFolder, std::string> folders;
};

class FakeLookup : public setup::HostLookup {
 public:
  bool inetAddr(const std::string& text, std::uint32_t* address) override;
  bool lookupHost(const std::string& name, std::uint32_t* address) override {
    auto it = names.find(name);
    if (it == names.end()) return false;
    *address = it->second;
    return true;
  }
  std::map<std::string, std::uint32_t> names;
};

// Ports taken by the test; every probe is recorded.
class FakePorts : public setup::PortProbe {
 public:
  Bind bindUdp(int port) override {
    udpBinds.push_back(port);
    if (noSocket) return Bind::NoSocket;
    return udpTaken.count(port) ? Bind::InUse : Bind::Bound;
  }
  Connect connectLoopback(int port) override {
    connects.push_back(port);
    if (noSocket) return Connect::NoSocket;
    return listening.count(port) || everyPortTaken ? Connect::Connected : Connect::Refused;
  }
  std::set<int> udpTaken;
  std::set<int> listening;
  bool everyPortTaken = false;
  bool noSocket = false;
  std::vector<int> udpBinds;
  std::vector<int> connects;
};

// A fixture that runs each test inside a fresh folder and returns to the
// folder it came from afterwards.
class InFolderTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Makes the files (empty, or with the given content) below the folder.
  void touch(const std::vector<std::string>& paths);
  std::string home_;
};

// Every fake behind one SystemServices.
struct FakeSystem {
  Timeline timeline;
  TimelineClock clock{timeline};
  FakeRunner runner{timeline};
  FakeRegistry registry;
  FakeShell shell;
  FakeLookup lookup;
  FakePorts ports;
  setup::SystemServices services{runner, registry, shell, lookup, clock, ports};
  // Only the "run"/"start" entries of the timeline.
  std::vector<std::string> commandsRun() const;
};

}  // namespace setuptest
