// The Win32 dialog view in a real modal dialog (needs an X display under
// Wine): a controller works every kind of control while the dialog runs,
// on its timer's ticks, and ends the dialog.
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dialog_view_test_ids.h"
#include "ui_test.h"

namespace {

constexpr int kTimer = 7;

class Probe : public platform::DialogController {
 public:
  void onInit(platform::DialogView& view) override {
    view_ = &view;
    view.setText(0, "probe caption");
    caption = view.text(0, 100);
    view.setText(PROBE_EDIT, "abcdefgh");
    editCut = view.text(PROBE_EDIT, 3);
    editWhole = view.text(PROBE_EDIT, 100);
    for (int list : {PROBE_COMBO, PROBE_LIST}) {
      view.fillList(list, {"alpha", "Beta", "beta", "gamma"});
      noneSelected.push_back(view.selectedListItem(list));
      // Only the exact text selects: "beta" is the third item, not "Beta".
      found.push_back(view.selectListItem(list, "beta"));
      found.push_back(view.selectListItem(list, "delta"));
      selected.push_back(view.selectedListItem(list));
      selectedText.push_back(view.text(list, 100));
    }
    view.setChecked(PROBE_CHECK, true);
    checkedAfterSet = view.checked(PROBE_CHECK);
    view.setProgressRange(PROBE_PROGRESS, 0, 50);
    view.setProgressPosition(PROBE_PROGRESS, 20);
    view.enable(PROBE_BUTTON, false);
    view.show(PROBE_STATIC, false);
    view.setFocus(PROBE_LIST);
    view.startTimer(kTimer, 20);
  }
  void onControl(int control, platform::ControlEvent event) override { events.push_back({control, event}); }
  void onTimer(int id) override {
    timerIds.push_back(id);
    if (timerIds.size() == 1) {
      focusOnTick = view_->focus();
      view_->setFocus(PROBE_EDIT);
      focusAfterMove = view_->focus();
    }
    if (timerIds.size() == 3) {
      view_->stopTimer(kTimer);
      view_->endDialog(42);
    }
  }
  void onOk() override { ++oks; }
  void onCancel() override { ++cancels; }

  platform::DialogView* view_ = nullptr;
  std::string caption, editCut, editWhole;
  std::vector<std::string> noneSelected, selected, selectedText;
  std::vector<bool> found;
  bool checkedAfterSet = false;
  int focusOnTick = -1, focusAfterMove = -1;
  std::vector<int> timerIds;
  std::vector<std::pair<int, platform::ControlEvent>> events;
  int oks = 0, cancels = 0;
};

bool has(const std::vector<std::pair<int, platform::ControlEvent>>& events, int control, platform::ControlEvent event) {
  for (const auto& e : events) {
    if (e.first == control && e.second == event) return true;
  }
  return false;
}

TEST(DialogView, ControlsTimersAndFocusInARealDialog) {
  if (const char* why = testsupport::missingDisplay()) FAIL() << why;
  Probe probe;
  EXPECT_EQ(platform::runDialog(PROBE_DIALOG, probe), 42);
  EXPECT_EQ(probe.caption, "probe caption");
  EXPECT_EQ(probe.editCut, "abc");
  EXPECT_EQ(probe.editWhole, "abcdefgh");
  EXPECT_EQ(probe.noneSelected, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(probe.found, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(probe.selected, (std::vector<std::string>{"beta", "beta"}));
  EXPECT_EQ(probe.selectedText[0], "beta");  // a drop-down list's text is its selection
  EXPECT_TRUE(probe.checkedAfterSet);
  EXPECT_EQ(probe.timerIds, (std::vector<int>{kTimer, kTimer, kTimer}));
  EXPECT_EQ(probe.focusOnTick, PROBE_LIST);  // the focus chosen in onInit is kept
  EXPECT_EQ(probe.focusAfterMove, PROBE_EDIT);
  EXPECT_TRUE(has(probe.events, PROBE_EDIT, platform::ControlEvent::Changed));
  EXPECT_TRUE(has(probe.events, PROBE_LIST, platform::ControlEvent::FocusLost));
  EXPECT_TRUE(has(probe.events, PROBE_EDIT, platform::ControlEvent::FocusGained));
  EXPECT_EQ(probe.oks + probe.cancels, 0);
}

TEST(DialogView, MissingTemplateFails) {
  Probe probe;
  EXPECT_EQ(platform::runDialog(999, probe), -1);
  EXPECT_EQ(probe.view_, nullptr);
}

}  // namespace
