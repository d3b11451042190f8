// One automation session against a dialog program: start it, find its
// windows, work its controls the way the dialog manager would see a user do
// it, read what it shows and photograph it.
//
// Clicks are posted (WM_COMMAND with BN_CLICKED), never sent: a handler that
// opens a modal message box would otherwise hold this program until the box
// is closed. Every wait is bounded by the session's time-out.
#pragma once

#include <windows.h>

#include <string>

constexpr const char* kDefaultDesktopSize = "1024x768";

class UiSession {
 public:
  // desktopSize: "WxH" of the Wine virtual desktop the program runs in.
  explicit UiSession(DWORD timeoutMs, const std::string& desktopSize = kDefaultDesktopSize)
      : timeoutMs_(timeoutMs), desktopSize_(desktopSize) {}
  ~UiSession();

  // Each operation returns false and leaves the reason in error().
  bool start(const std::string& program);
  // Waits for a top-level dialog with this exact caption (of the started
  // program, when one was started) and makes it the current window.
  bool findWindow(const std::string& caption);
  bool setText(int control, const std::string& text);
  // Selects the item whose text is exactly `item` and tells the dialog
  // (CBN_SELCHANGE), as a user's pick would.
  bool selectItem(int control, const std::string& item);
  bool click(int control);
  // Ticks (or clears) a check box and tells the dialog, as a user's click
  // on an automatic check box does: the state is set first, then the click
  // is sent and waited for, within the time-out.
  bool setChecked(int control, bool checked);
  // Enter or Escape on the control that has the focus; the dialog manager
  // turns them into the default button's click or IDOK, and IDCANCEL.
  bool pressKey(WORD virtualKey);
  // Moves the keyboard focus to the control as a user's click or Tab
  // would (WM_NEXTDLGCTL) and waits until it has it.
  bool focus(int control);
  bool readText(int control, std::string* text);
  bool isEnabled(int control, bool* enabled);
  // Waits until the control shows exactly `text`.
  bool waitText(int control, const std::string& text, std::string* last);
  // Waits for a message box of the program (a dialog that has the message
  // static 0xFFFF) and reads its text; it becomes the current box.
  bool findMessageBox(std::string* text);
  // True when the program shows no message box now.
  bool noMessageBox();
  // Presses OK on the current box and waits until it is gone.
  bool pressOk();
  // Saves a PNG of the current window (or the whole screen) through
  // ImageMagick's import on the X display Wine draws on.
  bool screenshot(const std::string& file, bool wholeScreen);
  // Closes the current window (WM_CLOSE) and waits for the program's end.
  bool close(DWORD* exitCode);
  // Waits for the started program's end (after a step that ends it).
  bool waitForEnd(DWORD* exitCode);
  // Leaves the started program running when the session ends.
  void detach() { detached_ = true; }

  const std::string& error() const { return error_; }

 private:
  HWND control(int id);
  bool fail(const std::string& text);

  DWORD timeoutMs_;
  std::string desktopSize_;
  PROCESS_INFORMATION process_ = {};
  bool started_ = false;
  bool detached_ = false;
  HWND window_ = nullptr;
  HWND box_ = nullptr;
  std::string error_;
};
