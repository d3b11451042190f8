// Modal dialogs without a framework: a program's logic lives in a
// DialogController written against the DialogView below; the win32 view is
// a modal dialog created from the program's .rc template, and tests put a
// recording view in its place.
//
// Control ids are the template's ids. Texts are in the ANSI code page, as
// the dialogs show them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class DialogView {
 public:
  virtual ~DialogView() = default;

  // Edit and static controls (and the dialog itself for control 0: its
  // caption).
  virtual void setText(int control, const std::string& text) = 0;
  // The control's text, cut to maxLength characters (the length limit the
  // program binds to the field).
  virtual std::string text(int control, std::size_t maxLength) = 0;
  // Most characters an edit control accepts while the user types.
  virtual void setTextLimit(int control, std::size_t maxLength) = 0;

  virtual void enable(int control, bool enabled) = 0;
  virtual void show(int control, bool shown) = 0;
  virtual void setFocus(int control) = 0;
  // The control that has the focus, or 0.
  virtual int focus() = 0;

  // Drop-down lists.
  virtual void fillList(int control, const std::vector<std::string>& items) = 0;
  // Selects the item whose text equals `item`; false (selection unchanged)
  // when there is none.
  virtual bool selectListItem(int control, const std::string& item) = 0;
  // The selected item's text, or "" when none is selected.
  virtual std::string selectedListItem(int control) = 0;

  // Progress bars.
  virtual void setProgressRange(int control, int low, int high) = 0;
  virtual void setProgressPosition(int control, int position) = 0;

  // Check boxes and radio buttons.
  virtual void setChecked(int control, bool checked) = 0;
  virtual bool checked(int control) = 0;

  // Timers: the controller's onTimer(id) runs every `intervalMs` until
  // stopTimer(id).
  virtual void startTimer(int id, unsigned intervalMs) = 0;
  virtual void stopTimer(int id) = 0;

  // A modal message box with one OK button; returns when it is closed.
  virtual void messageBox(const std::string& text, const std::string& caption) = 0;

  // Closes the dialog; runDialog returns `result`.
  virtual void endDialog(int result) = 0;
};

// What a control reported.
enum class ControlEvent {
  Clicked,         // button, check box, radio button
  Changed,         // edit text changed, list selection changed
  FocusGained,
  FocusLost,
};

class DialogController {
 public:
  virtual ~DialogController() = default;
  // The dialog exists and its controls can be filled.
  virtual void onInit(DialogView& view) = 0;
  virtual void onControl(int control, ControlEvent event) = 0;
  virtual void onTimer(int /*id*/) {}
  // Enter (the default button) and Escape or the window's close box.
  virtual void onOk() = 0;
  virtual void onCancel() = 0;
};

// Shows the dialog of resource template `templateId` modally and runs it
// until the controller ends it. Returns the endDialog result, or -1 when the
// dialog cannot be created (posix: dialogs are not available on the host).
int runDialog(int templateId, DialogController& controller);

// A modal message box with one OK button and no owner window, for what a
// program reports before or without its dialog (a failed start-up). posix:
// "caption: text" on standard error.
void showMessageBox(const std::string& text, const std::string& caption);

}  // namespace platform
