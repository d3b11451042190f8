// A DialogView that records what a controller shows, and plays the user:
// type into a control, pick a list item, click, press Enter or Escape, let
// a timer fire. Controls come into being when first touched; a list accepts
// only its own items, as a drop-down list does.
//
//   FakeDialogView view;
//   MyController controller(...);
//   view.open(controller);                  // onInit
//   view.type(1004, "hello");               // text + Changed
//   view.click(1005);                       // Clicked
//   EXPECT_EQ(view.shownText(1009), "...");
//   EXPECT_EQ(view.messageBoxes.size(), 1u);
#pragma once

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog.h"

namespace testsupport {

class FakeDialogView : public platform::DialogView {
 public:
  struct Control {
    std::string text;
    std::size_t textLimit = 0;  // 0: none set
    bool enabled = true;
    bool shown = true;
    bool checked = false;
    std::vector<std::string> items;
    int selected = -1;
    int progressLow = 0;
    int progressHigh = 100;
    int progressPosition = 0;
    bool operator==(const Control& o) const {
      return text == o.text && textLimit == o.textLimit && enabled == o.enabled && shown == o.shown &&
             checked == o.checked && items == o.items && selected == o.selected &&
             progressLow == o.progressLow && progressHigh == o.progressHigh &&
             progressPosition == o.progressPosition;
    }
  };
  friend std::ostream& operator<<(std::ostream& out, const Control& c) {
    out << "{text '" << c.text << "'" << (c.enabled ? "" : " disabled") << (c.shown ? "" : " hidden")
        << (c.checked ? " checked" : "");
    if (!c.items.empty()) out << " " << c.items.size() << " items, selected " << c.selected;
    if (c.textLimit) out << " limit " << c.textLimit;
    if (c.progressPosition) out << " progress " << c.progressPosition;
    return out << "}";
  }
  struct MessageBox {
    std::string text;
    std::string caption;
  };

  // --- what the controller sees -------------------------------------------

  void setText(int control, const std::string& text) override { controls[control].text = text; }
  std::string text(int control, std::size_t maxLength) override {
    const Control& c = controls[control];
    // A drop-down list's text is its selected item.
    std::string t = c.items.empty() || c.selected < 0 ? c.text : c.items[static_cast<std::size_t>(c.selected)];
    textReads.push_back({control, maxLength});
    return t.substr(0, maxLength);
  }
  void setTextLimit(int control, std::size_t maxLength) override { controls[control].textLimit = maxLength; }
  void enable(int control, bool enabled) override { controls[control].enabled = enabled; }
  void show(int control, bool shown) override { controls[control].shown = shown; }
  void setFocus(int control) override { focus_ = control; }
  int focus() override { return focus_; }
  void fillList(int control, const std::vector<std::string>& items) override {
    controls[control].items = items;
    controls[control].selected = -1;
  }
  bool selectListItem(int control, const std::string& item) override {
    Control& c = controls[control];
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      if (c.items[i] == item) {
        c.selected = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }
  std::string selectedListItem(int control) override {
    const Control& c = controls[control];
    return c.selected < 0 ? std::string() : c.items[static_cast<std::size_t>(c.selected)];
  }
  void setProgressRange(int control, int low, int high) override {
    controls[control].progressLow = low;
    controls[control].progressHigh = high;
  }
  void setProgressPosition(int control, int position) override { controls[control].progressPosition = position; }
  void setChecked(int control, bool checked) override { controls[control].checked = checked; }
  bool checked(int control) override { return controls[control].checked; }
  void startTimer(int id, unsigned intervalMs) override { timers[id] = intervalMs; }
  void stopTimer(int id) override { timers.erase(id); }
  void messageBox(const std::string& text, const std::string& caption) override {
    messageBoxes.push_back({text, caption});
  }
  void endDialog(int result) override {
    ended = true;
    endResult = result;
  }

  // --- the user -------------------------------------------------------------

  // Opens the dialog: onInit with this view.
  void open(platform::DialogController& controller) {
    controller_ = &controller;
    controller.onInit(*this);
  }
  // Types a text into an edit control (replacing what it held, cut at the
  // limit the controller set, as the edit control does) and reports it;
  // false (nothing typed) when the control is disabled or hidden.
  bool type(int control, const std::string& text) {
    if (!usable(control)) return false;
    Control& c = controls[control];
    c.text = c.textLimit > 0 ? text.substr(0, c.textLimit) : text;
    controller_->onControl(control, platform::ControlEvent::Changed);
    return true;
  }
  // Picks a list item by its text; false (nothing reported) when the list
  // has no such item or is disabled or hidden.
  bool pick(int control, const std::string& item) {
    if (!usable(control) || !selectListItem(control, item)) return false;
    controller_->onControl(control, platform::ControlEvent::Changed);
    return true;
  }
  // Clicks a button; a disabled or hidden control takes no click.
  bool click(int control) {
    if (!usable(control)) return false;
    controller_->onControl(control, platform::ControlEvent::Clicked);
    return true;
  }
  // Moves the focus, reporting the loss and the gain.
  void moveFocus(int control) {
    int old = focus_;
    focus_ = control;
    if (old != 0) controller_->onControl(old, platform::ControlEvent::FocusLost);
    controller_->onControl(control, platform::ControlEvent::FocusGained);
  }
  // Enter: the default push button's click when the template has one
  // (defaultButton) and it is enabled, otherwise onOk, as the dialog
  // manager does.
  void pressEnter() {
    if (defaultButton != 0 && peek(defaultButton).enabled) {
      controller_->onControl(defaultButton, platform::ControlEvent::Clicked);
    } else {
      controller_->onOk();
    }
  }
  // Escape or the close box.
  void pressEscape() { controller_->onCancel(); }
  // One tick of a running timer; false when the timer is not running.
  bool tick(int id) {
    if (timers.count(id) == 0) return false;
    controller_->onTimer(id);
    return true;
  }

  // --- what was shown -------------------------------------------------------

  // The text a control shows (a list: its selected item).
  std::string shownText(int control) {
    const Control& c = controls[control];
    return c.items.empty() || c.selected < 0 ? c.text : c.items[static_cast<std::size_t>(c.selected)];
  }

  std::map<int, Control> controls;
  std::map<int, unsigned> timers;  // running timers and their intervals
  std::vector<MessageBox> messageBoxes;
  std::vector<std::pair<int, std::size_t>> textReads;  // (control, maxLength) of every text() call
  bool ended = false;
  int endResult = 0;
  int defaultButton = 0;  // the template's default push button, 0 for none

 private:
  // A control's state without bringing it into being (the user's actions
  // must not change what the controller set up).
  Control peek(int control) const {
    auto it = controls.find(control);
    return it == controls.end() ? Control() : it->second;
  }

  bool usable(int control) const {
    const Control c = peek(control);
    return c.enabled && c.shown;
  }

  platform::DialogController* controller_ = nullptr;
  int focus_ = 0;
};

}  // namespace testsupport
