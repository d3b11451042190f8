/*
 * Drives the configuration dialog's controller through a fake view, with fake services, processes,
 * registry and clock around real files in a temporary folder. Clicks, focus changes and timer
 * ticks go in; control states, message boxes, started programs and file contents are checked. An
 * edit travels from the address box or Notepad through the validator to the agent, whose pass runs
 * inside the clock's sleeps. The progress display moves only when a test ticks the timer. The
 * start-up checks are tested apart, without a dialog.
 */
#include "config-tool/qxconfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "agent/remote/local_handover.h"
#include "config-tool/message_boxes.h"
#include "config-tool/resource.h"
#include "fake_dialog_view.h"
#include "fake_service_manager.h"
#include "platform/files.h"
#include "recording_sink.h"
#include "test_support.h"

namespace {

using platform::ServiceState;

// Key of the service in the fake manager; it has to equal the name the controller opens, or the
// agent counts as not installed.
const char kAgentService[] = "Vormetta Message";
// The last line has no line feed: it is carried over all the same.
const char kConfig[] =
    "DestinationAddress 192.168.0.5\nDestinationPort 514\nSupportContact the help desk\nEventLog System";

// The closing part of the dialog's boxes. Its last line is the SupportContact value in kConfig, so
// the two must be changed together.
std::string ending() {
  return "Click \"OK\" to close this window...\n" + std::string(61, '_') +
         "\n\nFor additional assistance, contact technical support:\nthe help desk";
}

// Starts nothing: it records each command line and hands out a handle that counts as running until
// endAll is called.
class FakeProcessRunner : public platform::ProcessRunner {
 public:
  std::vector<std::vector<std::string>> started;
  std::set<Handle> runningNow;
  bool failStart = false;
  std::function<void()> onStart;

  Handle start(const std::vector<std::string>& argv) override {
    // Recorded before the failure check, so a refused start still shows up in the list.
    started.push_back(argv);
    if (failStart) return 0;
    Handle h = next_++;
    runningNow.insert(h);
    if (onStart) onStart();
    return h;
  }
  bool running(Handle h) override { return runningNow.count(h) > 0; }
  void close(Handle) override {}
  unsigned long lastError() override { return 2; }
  // Plays the user closing Notepad; the controller notices at its next timer tick.
  void endAll() { runningNow.clear(); }

 private:
  // Counting begins at 1 because 0 is the answer for a failed start.
  Handle next_ = 1;
};

// Registry, folders and files held in memory, so a test can take away one piece at a time without
// touching the machine.
class FakeToolSystem : public configtool::ToolSystem {
 public:
  std::map<std::string, std::string> machineValues;  // "key|value" -> text
  std::string pdfReaderCommand;                      // empty: the key is missing
  std::set<std::string> files;
  std::string currentDirectory;
  std::set<std::string> folders;
  bool socketsFail = false;

  std::string localMachineString(const std::string& key, const std::string& value) override {
    auto it = machineValues.find(key + "|" + value);
    // A missing value reads as an empty string, with no separate error.
    return it == machineValues.end() ? std::string() : it->second;
  }
  bool classesRootDefault(const std::string& key, std::string* value) override {
    // An empty command stands for a missing key, and the caller's string is then left untouched.
    if (pdfReaderCommand.empty() || key != "acrobat\\shell\\open\\command") return false;
    *value = pdfReaderCommand;
    return true;
  }
  bool setCurrentDirectory(const std::string& path) override {
    // Only listed folders can be entered; a refused change keeps the previous current directory.
    if (!folders.count(path)) return false;
    currentDirectory = path;
    return true;
  }
  bool fileExists(const std::string& path) override { return files.count(path) > 0; }
  bool startSockets() override { return !socketsFail; }
};

// Sleeps that let the agent's pass run meanwhile, when it runs.
class AgentClock : public testsupport::FakeClock {
 public:
  std::function<void()> onSleep;
  void sleepMs(int ms) override {
    FakeClock::sleepMs(ms);
    if (onSleep) onSleep();
  }
};

// Holds the whole tool side and an agent side that work on the same folder. Each test gets its own
// set, so files, service states and hooks do not carry over between tests.
class QXConfigTest : public testsupport::TempDirTest {
 protected:
  // Members are built in the order they are declared, whatever the order here. The paths and the
  // sink must be declared before agentSide, and everything in the context before controller, since
  // the constructors take them as arguments.
  QXConfigTest()
      : files(dir.path()),
        agentSide(files.config, sink),
        controller(configtool::ToolContext{files, disk, services, processes, system, clock}) {
    testsupport::writeFile(files.config, kConfig);
    services.services[kAgentService].definition.name = kAgentService;
  }
  // Opens the dialog with the agent service in the given state; a running
  // agent takes handed-over files at its passes.
  void open(ServiceState state) {
    services.services[kAgentService].state = state;
    // Without this hook nobody takes the handed-over file and the tool waits its full ten sleeps.
    // Tests that need a busy agent clear the hook after opening.
    if (state == ServiceState::Running) clock.onSleep = [this] { agentSide.installHandedOverConfiguration(); };
    view.open(controller);
  }
  bool enabled(int id) { return view.controls[id].enabled; }
  bool shown(int id) { return view.controls[id].shown; }
  bool anyWorkFile() {
    return platform::fileExists(files.workingCopy) || platform::fileExists(files.handedOver) ||
           platform::fileExists(files.lock);
  }
  std::vector<std::string> boxTexts() {
    std::vector<std::string> texts;
    for (const auto& b : view.messageBoxes) texts.push_back(b.text);
    return texts;
  }
  // Moving the focus comes first, because that starts the edit: it empties the box and enables
  // Apply. The ASSERT ends this helper alone, so the calling test carries on after a failed click.
  void apply(const std::string& address) {
    view.moveFocus(IDC_ADDRESS);
    view.type(IDC_ADDRESS, address);
    ASSERT_TRUE(view.click(IDC_APPLY));
  }

  // Keep this first among the members: agentSide and controller are constructed from its paths.
  configtool::HandoverFiles files;
  configtool::DiskFiles disk;
  servicetest::FakeServiceManager services;
  FakeProcessRunner processes;
  FakeToolSystem system;
  AgentClock clock;
  testsupport::RecordingSink sink;
  agent::LocalHandover agentSide;
  testsupport::FakeDialogView view;
  configtool::QXConfigController controller;
};

// Only Running counts as running. StopPending is treated like Stopped, so Start is offered and
// Stop, Edit and the address box are disabled.
TEST_F(QXConfigTest, TheButtonsFollowTheServiceState) {
  struct Case {
    ServiceState state;
    bool start, stop, edit, address;
  } cases[] = {
      {ServiceState::Running, false, true, true, true},
      {ServiceState::Stopped, true, false, false, false},
      {ServiceState::StopPending, true, false, false, false},
  };
  // One controller serves a new view in each round, so opening has to set every control from the
  // service state and not rely on the previous dialog.
  for (const Case& c : cases) {
    testsupport::FakeDialogView fresh;
    services.services[kAgentService].state = c.state;
    fresh.open(controller);
    EXPECT_EQ(fresh.controls[IDC_START].enabled, c.start);
    EXPECT_EQ(fresh.controls[IDC_STOP].enabled, c.stop);
    EXPECT_EQ(fresh.controls[IDC_EDIT_CONFIG].enabled, c.edit);
    EXPECT_EQ(fresh.controls[IDC_ADDRESS].enabled, c.address);
    // The configured address is shown even when the agent is stopped; just the box is disabled.
    EXPECT_EQ(fresh.shownText(IDC_ADDRESS), "192.168.0.5");
    EXPECT_FALSE(fresh.controls[IDC_APPLY].enabled);
    for (int hidden : {IDC_APPLY_HINT, IDC_CANCEL_EDIT, IDC_PROGRESS, IDC_PROGRESS_TEXT}) {
      EXPECT_FALSE(fresh.controls[hidden].shown) << hidden;
    }
    // Opening the dialog queries the service manager, and the handles used for that must be closed
    // again by now.
    EXPECT_EQ(services.openHandles(), 0);
  }
  // Without the service (or the manager) the agent counts as not running.
  services.services.clear();
  testsupport::FakeDialogView none;
  none.open(controller);
  EXPECT_TRUE(none.controls[IDC_START].enabled);
  EXPECT_FALSE(none.controls[IDC_STOP].enabled);
}

// Gaining the focus begins the edit once. A second focus during the edit must not empty the box
// again, or half-typed addresses would be lost when the user clicks elsewhere and returns.
TEST_F(QXConfigTest, TheAddressBoxFocusStartsAnEditAndCancelEndsIt) {
  open(ServiceState::Running);
  view.moveFocus(IDC_ADDRESS);
  EXPECT_EQ(view.shownText(IDC_ADDRESS), "");
  EXPECT_TRUE(enabled(IDC_APPLY));
  EXPECT_TRUE(shown(IDC_APPLY_HINT));
  EXPECT_TRUE(shown(IDC_CANCEL_EDIT));
  // Editing through Notepad is locked out during an address edit, so the two do not compete for
  // the same working copy.
  EXPECT_FALSE(enabled(IDC_EDIT_CONFIG));
  view.type(IDC_ADDRESS, "10.0.");
  view.moveFocus(IDC_CLOSE);
  view.moveFocus(IDC_ADDRESS);  // already editing: what was typed stays
  EXPECT_EQ(view.shownText(IDC_ADDRESS), "10.0.");
  // Cancel puts the configured address back and returns the buttons to their state before the
  // edit.
  ASSERT_TRUE(view.click(IDC_CANCEL_EDIT));
  EXPECT_EQ(view.shownText(IDC_ADDRESS), "192.168.0.5");
  EXPECT_FALSE(enabled(IDC_APPLY));
  EXPECT_FALSE(shown(IDC_CANCEL_EDIT));
  EXPECT_TRUE(enabled(IDC_EDIT_CONFIG));
}

TEST_F(QXConfigTest, ApplyRefusesAnythingButADottedQuad) {
  open(ServiceState::Running);
  // Covers a part above 255, too few parts, an empty part, trailing text and an empty box.
  for (const char* address : {"192.168.1.256", "1.2.3", "1..2.3", "10.0.0.1a", ""}) {
    view.messageBoxes.clear();
    apply(address);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Invalid IP Address Specified.\n"
                                                   "Address should be in N.N.N.N type format.\n\n" +
                                                   ending()})
        << address;
    // A refusal ends the edit and restores the old address, which is why the next round can begin
    // with a new focus change.
    EXPECT_EQ(view.shownText(IDC_ADDRESS), "192.168.0.5");
    EXPECT_FALSE(enabled(IDC_APPLY));
    EXPECT_TRUE(enabled(IDC_EDIT_CONFIG));
  }
  EXPECT_EQ(testsupport::readFile(files.config), kConfig);
  EXPECT_FALSE(anyWorkFile());
  // The address is checked before any file is written, so nothing is handed over and no pause
  // happens.
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(QXConfigTest, ApplyHandsTheNewAddressToTheAgentAndShowsTheProgress) {
  open(ServiceState::Running);
  apply("10.0.0.1");
  EXPECT_TRUE(view.messageBoxes.empty());
  // The agent's pass runs within the first sleep, so a single pause is enough.
  EXPECT_EQ(clock.sleeps, std::vector<int>{1000});
  EXPECT_FALSE(anyWorkFile());
  std::vector<std::string> lines = configtool::configLines(testsupport::readFile(files.config));
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  // Installed lines are laid out in columns, with values starting after 20 characters: the 18
  // letters of DestinationAddress are followed by 2 blanks, the 8 of EventLog by 12.
  EXPECT_TRUE(has("DestinationAddress  10.0.0.1"));
  EXPECT_TRUE(has("EventLog            System"));  // the last line, which had no line feed
  EXPECT_EQ(view.shownText(IDC_ADDRESS), "10.0.0.1");

  // The progress display: ten per step, then "Operation Complete.", a
  // second's pause and a reset.
  EXPECT_TRUE(shown(IDC_PROGRESS));
  EXPECT_EQ(view.shownText(IDC_PROGRESS_TEXT), "Uploading Changes To Agent. Wait...");
  EXPECT_EQ(view.timers[configtool::QXConfigController::kTimerId], 200u);
  // The first step is taken when the display appears, before any tick. The bar therefore starts at
  // 10, and nine ticks bring it to 100.
  std::vector<int> positions{view.controls[IDC_PROGRESS].progressPosition};
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(view.tick(configtool::QXConfigController::kTimerId));
    positions.push_back(view.controls[IDC_PROGRESS].progressPosition);
  }
  EXPECT_EQ(positions, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  // Reaching 100 does not close the display; that is left to the following tick.
  EXPECT_TRUE(shown(IDC_PROGRESS));
  // Drops the pause recorded during the hand-over, so that the closing pause can be checked by
  // itself.
  clock.sleeps.clear();
  // This tick finds the bar full: it pauses for a second, stops the timer, hides the display and
  // enables the buttons again.
  ASSERT_TRUE(view.tick(configtool::QXConfigController::kTimerId));
  EXPECT_EQ(clock.sleeps, std::vector<int>{1000});
  EXPECT_EQ(view.timers.count(configtool::QXConfigController::kTimerId), 0u);
  EXPECT_FALSE(shown(IDC_PROGRESS));
  EXPECT_FALSE(shown(IDC_PROGRESS_TEXT));
  EXPECT_TRUE(enabled(IDC_EDIT_CONFIG));
}

TEST_F(QXConfigTest, AnAgentThatDoesNotTakeTheFileFailsAfterTenSeconds) {
  open(ServiceState::Running);
  // Must come after open(), which installs the agent's pass for a running service.
  clock.onSleep = nullptr;  // the agent is busy
  apply("10.0.0.1");
  // Ten elements of 1000, one for each look at the handed-over file before the tool gives up.
  EXPECT_EQ(clock.sleeps, std::vector<int>(10, 1000));
  EXPECT_EQ(boxTexts(),
            std::vector<std::string>{"Edit Failed. Agent may be stopped or busy. Retry operation...\n\n" + ending()});
  EXPECT_FALSE(anyWorkFile());
  EXPECT_EQ(testsupport::readFile(files.config), kConfig);
  // A failed hand-over never leaves the progress display or its timer behind, as no tick was
  // needed to clear them.
  EXPECT_FALSE(shown(IDC_PROGRESS));
  EXPECT_EQ(view.timers.count(configtool::QXConfigController::kTimerId), 0u);
}

TEST_F(QXConfigTest, ApplyToAConfigurationThatBreaksARuleShowsTheValidatorBox) {
  // The third line breaks a rule and has nothing to do with the address, so the refusal shows that
  // Apply validates the whole resulting file and not just the changed line.
  const std::string broken = "DestinationAddress 192.168.0.5\nDestinationPort 514\nListenAuthMode 4\nEventLog System\n";
  testsupport::writeFile(files.config, broken);
  open(ServiceState::Running);
  apply("10.0.0.1");
  ASSERT_EQ(view.messageBoxes.size(), 1u);
  EXPECT_EQ(view.messageBoxes[0].text.find("Invalid \"ListeAuthModet\" Value \"4\", Around Line 5.\n"
                                           "Specified value is out-of-range.\n"
                                           "Configuration file was not loaded. No action taken.\n\n"),
            0u);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_FALSE(anyWorkFile());
  // The configuration stays exactly as it was, and the box shows the old address again, so screen
  // and file still agree.
  EXPECT_EQ(testsupport::readFile(files.config), broken);
  EXPECT_FALSE(shown(IDC_PROGRESS));
  EXPECT_EQ(view.shownText(IDC_ADDRESS), "192.168.0.5");
}

// Closing Notepad without saving a change is not an error: the working copy is deleted silently
// and nothing is handed over.
TEST_F(QXConfigTest, NotepadClosedWithoutChangesShowsNothing) {
  open(ServiceState::Running);
  ASSERT_TRUE(view.click(IDC_EDIT_CONFIG));
  ASSERT_EQ(processes.started.size(), 1u);
  EXPECT_EQ(processes.started[0], (std::vector<std::string>{"notepad.exe", ".\\QX-sysmsg.cnf_tmp"}));
  // Notepad gets a copy with the same lines as the installed file. They are compared line by line,
  // because the copy ends its last line with a line feed and kConfig does not.
  EXPECT_EQ(configtool::configLines(testsupport::readFile(files.workingCopy)), configtool::configLines(kConfig));
  // While Notepad is open the dialog is locked, so no second edit or service change can cut across
  // this one.
  for (int id : {IDC_ADDRESS, IDC_EDIT_CONFIG, IDC_START, IDC_STOP}) EXPECT_FALSE(enabled(id)) << id;

  // The timer is how the controller watches Notepad. While the process runs, a tick leaves the
  // working copy alone.
  ASSERT_TRUE(view.tick(configtool::QXConfigController::kTimerId));  // Notepad still runs
  EXPECT_TRUE(platform::fileExists(files.workingCopy));
  processes.endAll();
  ASSERT_TRUE(view.tick(configtool::QXConfigController::kTimerId));
  EXPECT_TRUE(view.messageBoxes.empty());
  EXPECT_FALSE(anyWorkFile());
  // The byte-for-byte match also rules out a silent hand-over, which would have laid the lines out
  // in columns.
  EXPECT_EQ(testsupport::readFile(files.config), kConfig);
  EXPECT_EQ(view.timers.count(configtool::QXConfigController::kTimerId), 0u);
  EXPECT_TRUE(enabled(IDC_EDIT_CONFIG));
}

// Both rows save something different from the installed text. The first is refused for the blank
// after 514, the second passes and reaches the agent.
TEST_F(QXConfigTest, ASavedEditIsValidatedAndHandedOver) {
  struct Case {
    const char* saved;
    const char* box;  // empty: handed over
  } cases[] = {
      {"DestinationAddress 10.0.0.7\nDestinationPort 514 \nEventLog System\n",
       "Invalid \"DestinationPort\" Value \"514 \", Around Line 4.\nA numeric value is expected.\n"
       "Configuration file was not loaded. No action taken.\n\n"},
      {"DestinationAddress 10.0.0.7\nDestinationPort 514\nEventLog System\n", ""},
  };
  for (const Case& c : cases) {
    // Restores the starting configuration, so each row is judged against the same file and the
    // same support contact.
    testsupport::writeFile(files.config, kConfig);
    testsupport::FakeDialogView fresh;
    services.services[kAgentService].state = ServiceState::Running;
    clock.onSleep = [this] { agentSide.installHandedOverConfiguration(); };
    fresh.open(controller);
    ASSERT_TRUE(fresh.click(IDC_EDIT_CONFIG));
    // Has to happen after the click, which creates the working copy and would overwrite an earlier
    // one.
    testsupport::writeFile(files.workingCopy, c.saved);  // the user saves in Notepad
    processes.endAll();
    // The first tick after Notepad ends does the whole job: it compares, validates and hands over,
    // including the wait for the agent.
    ASSERT_TRUE(fresh.tick(configtool::QXConfigController::kTimerId));
    EXPECT_FALSE(anyWorkFile());
    std::vector<std::string> texts;
    for (const auto& b : fresh.messageBoxes) texts.push_back(b.text);
    if (std::string(c.box).empty()) {
      EXPECT_TRUE(texts.empty());
      EXPECT_NE(testsupport::readFile(files.config).find("DestinationAddress  10.0.0.7"), std::string::npos);
      EXPECT_EQ(fresh.shownText(IDC_PROGRESS_TEXT), "Uploading Changes To Agent. Wait...");
    } else {
      // The saved text has no SupportContact line, yet the box names the help desk: the contact
      // comes from the installed configuration, not from the refused edit.
      EXPECT_EQ(texts, std::vector<std::string>{c.box + ending()});
      EXPECT_EQ(testsupport::readFile(files.config), kConfig);  // the edit is lost
    }
  }
}

// A failed call must leave the service in its old state and show one box with the system's error
// text. A successful one shows the progress display instead.
TEST_F(QXConfigTest, StartAndStopThroughTheServiceManager) {
  const std::string hint = "\nCheck \"QX-sysmsg.exe\" process with Windows Task Manager.\n\n";
  struct Case {
    ServiceState state;
    int button;
    const char* failing;  // the manager call that fails, or ""
    bool removeService;
    std::string box;      // empty: success
    ServiceState after;
  } cases[] = {
      {ServiceState::Stopped, IDC_START, "startService", false,
       "ERROR: Start Service Failed.\nAccess is denied. (0x5)\n" + hint, ServiceState::Stopped},
      {ServiceState::Running, IDC_STOP, "stopService", false,
       "ERROR: Stop Service Failed.\nAccess is denied. (0x5)\n" + hint, ServiceState::Running},
      {ServiceState::Stopped, IDC_START, "openManager", false,
       "ERROR: Open SCManager Failed!\nAccess is denied. (0x5)\n" + hint, ServiceState::Stopped},
      {ServiceState::Stopped, IDC_START, "", false, "", ServiceState::Running},
      {ServiceState::Running, IDC_STOP, "", false, "", ServiceState::Stopped},
  };
  for (const Case& c : cases) {
    // The previous row's failing call is removed before the dialog opens, as opening uses the
    // service manager too.
    services.failing.clear();
    services.services[kAgentService].state = c.state;
    testsupport::FakeDialogView fresh;
    fresh.open(controller);
    // Set after opening and before the click, so the failure hits the button's action and not the
    // state query made when the dialog opens.
    if (*c.failing) services.failing.insert(c.failing);
    ASSERT_TRUE(fresh.click(c.button));
    EXPECT_EQ(services.services[kAgentService].state, c.after);
    // Handles must be closed on the failing paths as well, including the one where the manager
    // opens but the service call fails.
    EXPECT_EQ(services.openHandles(), 0);
    std::vector<std::string> texts;
    for (const auto& b : fresh.messageBoxes) texts.push_back(b.text);
    if (c.box.empty()) {
      EXPECT_TRUE(texts.empty());
      EXPECT_EQ(fresh.shownText(IDC_PROGRESS_TEXT), c.button == IDC_START ? "Starting Vormetta Message Service. Wait..."
                                                                          : "Stopping Vormetta Message Service. Wait...");
      // Nine ticks fill the bar from 10 to 100 and the tenth resets the dialog, which reads the
      // service state again.
      for (int i = 0; i < 10; ++i) fresh.tick(configtool::QXConfigController::kTimerId);
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{c.box + ending()});
    }
    // The final reset shows the state the service is in now.
    bool running = c.after == ServiceState::Running;
    EXPECT_EQ(fresh.controls[IDC_START].enabled, !running);
    EXPECT_EQ(fresh.controls[IDC_STOP].enabled, running);
    EXPECT_FALSE(fresh.controls[IDC_PROGRESS].shown);
  }
  // A service that is not installed.
  services.failing.clear();
  // Removing the service leaves Start enabled, since a missing service counts as not running. The
  // click is then what reports the problem, with error 1060, shown as 0x424.
  services.services.clear();
  testsupport::FakeDialogView fresh;
  fresh.open(controller);
  ASSERT_TRUE(fresh.click(IDC_START));
  ASSERT_EQ(fresh.messageBoxes.size(), 1u);
  EXPECT_EQ(fresh.messageBoxes[0].text,
            "ERROR: Open Service Failed!\nThe specified service does not exist as an installed service. (0x424)\n" +
                hint + ending());
}

// The reader's path comes from the registered open command: quotes and anything after the path are
// cut off, so a command ending in " /s" starts the plain reader with the PDF as its one argument.
// The log goes to Notepad and needs no reader.
TEST_F(QXConfigTest, TheViewButtonsStartTheReaderOrNotepad) {
  const std::string reader = dir.file("Reader/AcroRd32.exe");
  struct Case {
    std::string command;  // the registry's value; empty: the key is missing
    bool readerExists;
    int button;
    std::vector<std::string> started;  // empty: the box
  } cases[] = {
      {"\"" + reader + "\" \"%1\"", true, IDC_VIEW_HELP, {reader, ".\\WT-CONFIG.pdf"}},
      {reader + " /s", true, IDC_VIEW_MANUAL, {reader, ".\\WT-MANUAL.pdf"}},
      {reader, true, IDC_DATASHEET, {reader, ".\\WT-ABOUT.pdf"}},
      {reader, false, IDC_VIEW_HELP, {}},
      {"", false, IDC_VIEW_HELP, {}},  // "AcroRd32.exe", not in the working folder
      {"", false, IDC_VIEW_LOG, {"notepad.exe", ".\\QX-sysmsg.log"}},
  };
  for (const Case& c : cases) {
    system.pdfReaderCommand = c.command;
    system.files.clear();
    // The reader is looked for with forward slashes.
    std::string tested = reader;
    // On Windows the temporary folder's path holds backslashes, so the fake file list needs the
    // converted form to match the lookup.
    for (char& ch : tested) {
      if (ch == '\\') ch = '/';
    }
    if (c.readerExists) system.files.insert(tested);
    // Commands of the previous row have to go, because the whole list is compared below.
    processes.started.clear();
    testsupport::FakeDialogView fresh;
    services.services[kAgentService].state = ServiceState::Running;
    fresh.open(controller);
    ASSERT_TRUE(fresh.click(c.button));
    // A reader that is registered but not on disk is treated like an unregistered one: nothing is
    // started and the same box appears.
    if (c.started.empty()) {
      EXPECT_TRUE(processes.started.empty());
      ASSERT_EQ(fresh.messageBoxes.size(), 1u);
      EXPECT_EQ(fresh.messageBoxes[0].text,
                "Cannot Find Acrobat Reader. Cannot Open PDF File On This System.\n\n" + ending());
    } else {
      EXPECT_EQ(processes.started, std::vector<std::vector<std::string>>{c.started}) << c.command;
      EXPECT_TRUE(fresh.messageBoxes.empty());
    }
  }
  // A quoted Windows path with blanks: cut after its closing quote, looked
  // for with forward slashes, started with its backslashes.
  system.pdfReaderCommand = "\"C:\\Program Files\\Acro\\AcroRd32.exe\" /s \"%1\"";
  // The file is listed with forward slashes only, so a lookup with the registry's own spelling
  // would not find it.
  system.files = {"C:/Program Files/Acro/AcroRd32.exe"};
  processes.started.clear();
  testsupport::FakeDialogView quoted;
  quoted.open(controller);
  ASSERT_TRUE(quoted.click(IDC_VIEW_HELP));
  EXPECT_EQ(processes.started, (std::vector<std::vector<std::string>>{
                                   {"C:\\Program Files\\Acro\\AcroRd32.exe", ".\\WT-CONFIG.pdf"}}));
}

// Closing clears all three work files, even ones this dialog did not create, and leaves the
// configuration alone.
TEST_F(QXConfigTest, ClosingDeletesTheWorkFiles) {
  open(ServiceState::Running);
  // Written straight to disk, with no edit in progress, so the removal cannot depend on what the
  // controller remembers.
  for (const std::string& f : {files.workingCopy, files.handedOver, files.lock}) testsupport::writeFile(f, "x");
  ASSERT_TRUE(view.click(IDC_CLOSE));
  EXPECT_TRUE(view.ended);
  EXPECT_FALSE(anyWorkFile());
  EXPECT_EQ(testsupport::readFile(files.config), kConfig);
}

// "Error" stands for two cases. A configuration that cannot be opened also brings up a box; one
// that opens but has no DestinationAddress line does not.
TEST_F(QXConfigTest, TheAddressShownWithoutAConfigurationIsError) {
  platform::removeFile(files.config);
  open(ServiceState::Running);
  EXPECT_EQ(view.shownText(IDC_ADDRESS), "Error");
  ASSERT_EQ(view.messageBoxes.size(), 1u);
  EXPECT_EQ(view.messageBoxes[0].text.find("Cannot open configuration file. Check permissions.\n\n"), 0u);
  testsupport::writeFile(files.config, "DestinationPort 514\n");
  testsupport::FakeDialogView again;
  again.open(controller);
  EXPECT_EQ(again.shownText(IDC_ADDRESS), "Error");
  EXPECT_TRUE(again.messageBoxes.empty());
}

// Each failing row takes away one condition and leaves the others met, so its box can come from
// that check alone. The last row meets them all and ends without a box.
TEST(QXConfigStartUpTest, EachMissingPieceEndsTheProgramWithItsBox) {
  const std::string folder = "C:\\Program Files\\Vormetta";
  const std::string head = "\n\nCANNOT CONTINUE WITH PROCEDURE.\n\n";
  const std::string tail = std::string(56, '_') + "\n\nyour Vormetta support representative";
  struct Case {
    bool registered, cnf, exe, manager;
    std::string box;  // empty: the dialog runs
  } cases[] = {
      {false, true, true, true,
       head + "The installation directory is not found in the registry.\n"
              "The program may have been previously uninstalled.\n"
              "Check the Windows registry for more information.\n" + tail},
      {true, false, true, true,
       head + "You cannot install from this current directory.\n"
              "(Cannot find the \"../system/QX-sysmsg.cnf\" file.)\n"
              "Installation is corrupt. Re-install the software.\n"
              "Re-execute this program when finished.\n" + tail},
      {true, true, false, true,
       head + "You cannot install from this current directory.\n"
              "(Cannot find the \"QX-sysmsg.exe\" file.)\n"
              "Installation is corrupt. Re-install the software.\n"
              "Re-execute this program when finished.\n" + tail},
      {true, true, true, false,
       head + "You do not have access to the Windows Service Manager.\n"
              "An \"Administrator\" login is required to install.\n"
              "Login to system as \"Administrator\" before proceeding.\n" + tail},
      {true, true, true, true, ""},
  };
  for (const Case& c : cases) {
    // System and services are new in every round, so a piece supplied for one row cannot satisfy
    // the next.
    FakeToolSystem system;
    // The folder exists in every row; what the first row lacks is the registry value pointing to
    // it.
    system.folders.insert(folder);
    if (c.registered) system.machineValues[std::string(configtool::kUninstallKey) + "|InstallLocation"] = folder;
    // The paths are relative because start-up first changes to the installation folder and then
    // looks for the files there.
    if (c.cnf) system.files.insert("./QX-sysmsg.cnf");
    if (c.exe) system.files.insert("./QX-sysmsg.exe");
    servicetest::FakeServiceManager services;
    if (!c.manager) services.failing.insert("openManager");
    std::vector<std::string> boxes;
    bool ready = configtool::startUp(system, services, [&](const std::string& t) { boxes.push_back(t); });
    EXPECT_EQ(ready, c.box.empty());
    // The whole list is compared, so a second box after the first failure would fail the test:
    // start-up stops at the first missing piece.
    EXPECT_EQ(boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    // The change of directory comes before the file and manager checks, so it has taken place even
    // in rows that fail later.
    if (c.registered) {
      EXPECT_EQ(system.currentDirectory, folder);
    }
    // Start-up opens the manager just to test access and has to close it again, whether or not the
    // program goes on.
    EXPECT_EQ(services.openHandles(), 0);
  }
}

}  // namespace
