// QXConfig: the configuration tool's start-up and the controller of its
// dialog. From one window the operator changes the agent's destination
// address, edits the whole configuration in Notepad, starts and stops the
// agent service and opens the documentation and the agent's log. Every
// change is validated and handed to the running agent through files; the
// live configuration is never written here.
#pragma once

#include <cstdint>
#include <string>

#include "config-tool/handover.h"
#include "config-tool/tool_system.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/process_runner.h"
#include "platform/service.h"

namespace configtool {

// Where the tool finds the agent: the uninstall entry's install location.
extern const char* const kUninstallKey;

// What the tool works with; tests put fakes in every place.
struct ToolContext {
  HandoverFiles files;  // the agent's configuration and the work files
  HandoverFileSystem& fileSystem;
  platform::ServiceManager& services;
  platform::ProcessRunner& processes;
  ToolSystem& system;
  platform::Clock& clock;
};

// The start-up checks, in the install folder made the working folder. Each
// failure shows one "CANNOT CONTINUE WITH PROCEDURE." box and gives false;
// then the program ends.
bool startUp(ToolSystem& system, platform::ServiceManager& services, const ShowBox& showBox);

// The message box caption of every box of the tool.
extern const char* const kBoxCaption;

class QXConfigController : public platform::DialogController {
 public:
  explicit QXConfigController(ToolContext context) : c_(std::move(context)) {}

  void onInit(platform::DialogView& view) override;
  void onControl(int control, platform::ControlEvent event) override;
  void onTimer(int id) override;
  // Enter changes nothing: no button of the dialog is its default.
  void onOk() override {}
  // Escape and the close box close the window, as "Close" does.
  void onCancel() override { close(); }

  // The one timer: Notepad's poll and the progress display's steps.
  static constexpr int kTimerId = 1;
  static constexpr unsigned kTimerMs = 200;

 private:
  void reset();
  void setButtonsByServiceState();
  bool serviceRunning();
  std::string currentAddress();
  void beginEditing();
  void apply();
  void editConfiguration();
  void notepadTick();
  void progressTick();
  void startProgress(const std::string& text);
  void stopProgressAfterFailure();
  void controlService(bool start);
  void openPdf(const std::string& document);
  void close();

  std::string contact();
  void box(const std::string& text);
  void noticeBox(const std::string& text, const std::string& hint);
  void errorBox(const std::string& text);

  ToolContext c_;
  platform::DialogView* view_ = nullptr;
  bool editing_ = false;
  int step_ = 0;
  platform::ProcessRunner::Handle notepad_ = 0;
  std::int64_t notepadSize_ = 0;
  std::int64_t notepadTime_ = 0;
};

}  // namespace configtool
