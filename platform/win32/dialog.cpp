// Modal dialogs from the program's .rc template (user32, comctl32).
//
// The dialog procedure turns the dialog manager's messages into controller
// calls: WM_COMMAND from buttons, edits and lists, focus notifications, IDOK
// (Enter when no default push button takes it) and IDCANCEL (Escape, the
// close box) and WM_TIMER. The program's icon (resource 128) is the
// dialog's big and small icon and is painted centred while minimized.
#include "platform/dialog.h"

#include <windows.h>
#include <commctrl.h>

#include <vector>

namespace platform {
namespace {

constexpr int kIconResource = 128;

// The classes whose notification codes are told apart; anything else, static text included, is
// Other.
enum class ControlKind { Other, Button, Edit, ComboBox, ListBox };

// Asks the window itself for its class, since a control id says nothing about it. A null window
// gives Other, so the result of GetDlgItem can be passed in unchecked.
ControlKind kindOf(HWND control) {
  char name[32] = {};
  if (control == nullptr || GetClassNameA(control, name, sizeof name) == 0) return ControlKind::Other;
  if (lstrcmpiA(name, "Button") == 0) return ControlKind::Button;
  if (lstrcmpiA(name, "Edit") == 0) return ControlKind::Edit;
  if (lstrcmpiA(name, "ComboBox") == 0) return ControlKind::ComboBox;
  if (lstrcmpiA(name, "ListBox") == 0) return ControlKind::ListBox;
  return ControlKind::Other;
}

// What a WM_COMMAND notification means for the controller; false when it
// is nothing the controller hears about (the codes overlap between classes,
// so the control's class decides).
bool eventOf(ControlKind kind, UINT code, ControlEvent* event) {
  // Code 4, for example, is LBN_SETFOCUS from a list box but CBN_KILLFOCUS from a combo box.
  switch (kind) {
    // Buttons send the two focus codes only when they have the BS_NOTIFY style.
    case ControlKind::Button:
      if (code == BN_CLICKED) *event = ControlEvent::Clicked;
      else if (code == BN_SETFOCUS) *event = ControlEvent::FocusGained;
      else if (code == BN_KILLFOCUS) *event = ControlEvent::FocusLost;
      else return false;
      return true;
    case ControlKind::Edit:
      // A single-line edit sends EN_CHANGE for setText() as well, so a controller that sets a text
      // gets Changed before that call returns.
      if (code == EN_CHANGE) *event = ControlEvent::Changed;
      else if (code == EN_SETFOCUS) *event = ControlEvent::FocusGained;
      else if (code == EN_KILLFOCUS) *event = ControlEvent::FocusLost;
      else return false;
      return true;
    case ControlKind::ComboBox:
      // CBN_SELCHANGE comes before the combo box updates its edit part. A handler that wants the
      // new choice should read selectedListItem(), as text() still gives the old one.
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) *event = ControlEvent::Changed;
      else if (code == CBN_SETFOCUS) *event = ControlEvent::FocusGained;
      else if (code == CBN_KILLFOCUS) *event = ControlEvent::FocusLost;
      else return false;
      return true;
    // A list box reports these codes only with the LBS_NOTIFY style. A double click counts as
    // Clicked, a plain selection as Changed.
    case ControlKind::ListBox:
      if (code == LBN_SELCHANGE) *event = ControlEvent::Changed;
      else if (code == LBN_SETFOCUS) *event = ControlEvent::FocusGained;
      else if (code == LBN_KILLFOCUS) *event = ControlEvent::FocusLost;
      else if (code == LBN_DBLCLK) *event = ControlEvent::Clicked;
      else return false;
      return true;
    case ControlKind::Other:
      // Static controls with SS_NOTIFY report clicks.
      if (code == STN_CLICKED) {
        *event = ControlEvent::Clicked;
        return true;
      }
      return false;
  }
  return false;
}

// Carries out the controller's requests on the dialog's window. It lives on the stack of
// runDialog() and has no window until WM_INITDIALOG calls attach(), so the controller first gets
// to use it in onInit().
class Win32DialogView : public DialogView {
 public:
  Win32DialogView(DialogController& controller, HICON icon) : controller_(controller), icon_(icon) {}

  void attach(HWND dialog) { dialog_ = dialog; }
  HWND dialog() const { return dialog_; }
  HICON icon() const { return icon_; }
  DialogController& controller() { return controller_; }
  bool focusWasSet() const { return focusSet_; }

  void setText(int control, const std::string& text) override {
    // Control 0 stands for the dialog itself, so this sets its title.
    if (control == 0) SetWindowTextA(dialog_, text.c_str());
    else SetDlgItemTextA(dialog_, control, text.c_str());
  }

  std::string text(int control, std::size_t maxLength) override {
    HWND window = control == 0 ? dialog_ : GetDlgItem(dialog_, control);
    if (window == nullptr) return std::string();
    // The extra byte holds the terminator. With a maxLength of 5, "abcdefg" comes back as "abcde".
    std::vector<char> buffer(maxLength + 1, '\0');
    int n = GetWindowTextA(window, buffer.data(), static_cast<int>(buffer.size()));
    return std::string(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
  }

  void setTextLimit(int control, std::size_t maxLength) override {
    HWND window = GetDlgItem(dialog_, control);
    // A combo box takes the limit through its own message. Either limit holds for what the user
    // types, not for text put in by setText().
    UINT message = kindOf(window) == ControlKind::ComboBox ? CB_LIMITTEXT : EM_LIMITTEXT;
    SendMessageA(window, message, static_cast<WPARAM>(maxLength), 0);
  }

  void enable(int control, bool enabled) override {
    EnableWindow(GetDlgItem(dialog_, control), enabled ? TRUE : FALSE);
  }

  void show(int control, bool shown) override {
    ShowWindow(GetDlgItem(dialog_, control), shown ? SW_SHOW : SW_HIDE);
  }

  void setFocus(int control) override {
    HWND window = GetDlgItem(dialog_, control);
    // Leaves focusSet_ alone, so during onInit() the dialog manager still picks the first tab
    // stop.
    if (window == nullptr) return;
    // WM_NEXTDLGCTL, unlike SetFocus, also moves the default-button frame.
    SendMessageA(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(window), TRUE);
    focusSet_ = true;
  }

  int focus() override {
    HWND window = GetFocus();
    // IsChild is false for the dialog itself, so 0 also means that the focus is on no control.
    if (window == nullptr || !IsChild(dialog_, window)) return 0;
    // The edit part of a drop-down combo box is a child of the combo box.
    HWND parent = GetParent(window);
    // Without this step the id returned would be that of the inner edit, which the template does
    // not define. A control placed directly on the dialog has the dialog as its parent and is
    // kept.
    if (parent != dialog_ && parent != nullptr && IsChild(dialog_, parent)) window = parent;
    return GetDlgCtrlID(window);
  }

  void fillList(int control, const std::vector<std::string>& items) override {
    HWND window = GetDlgItem(dialog_, control);
    bool combo = kindOf(window) == ControlKind::ComboBox;
    // Items would otherwise pile up behind the old ones. In a list with a sort style, the order
    // shown can differ from the order of items.
    SendMessageA(window, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (const std::string& item : items) {
      SendMessageA(window, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
  }

  bool selectListItem(int control, const std::string& item) override {
    HWND window = GetDlgItem(dialog_, control);
    bool combo = kindOf(window) == ControlKind::ComboBox;
    // FINDSTRINGEXACT ignores case; the item must equal the text exactly.
    int count = static_cast<int>(SendMessageA(window, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    // The first of several equal items wins. Setting the selection this way sends no notification,
    // so the controller gets no Changed for it; without a match the old selection stays.
    for (int i = 0; i < count; ++i) {
      if (itemText(window, combo, i) == item) {
        SendMessageA(window, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        return true;
      }
    }
    return false;
  }

  std::string selectedListItem(int control) override {
    HWND window = GetDlgItem(dialog_, control);
    bool combo = kindOf(window) == ControlKind::ComboBox;
    LRESULT index = SendMessageA(window, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    // CB_ERR and LB_ERR are both -1 and mean here that nothing is selected.
    if (index < 0) return std::string();
    return itemText(window, combo, static_cast<int>(index));
  }

  void setProgressRange(int control, int low, int high) override {
    // PBM_SETRANGE32 takes each bound as a full int, where PBM_SETRANGE would cut both to 16 bits.
    SendDlgItemMessageA(dialog_, control, PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
  }

  void setProgressPosition(int control, int position) override {
    SendDlgItemMessageA(dialog_, control, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  }

  void setChecked(int control, bool checked) override {
    CheckDlgButton(dialog_, control, checked ? BST_CHECKED : BST_UNCHECKED);
  }

  // The third state of a three-state box, BST_INDETERMINATE, counts as not checked.
  bool checked(int control) override { return IsDlgButtonChecked(dialog_, control) == BST_CHECKED; }

  void startTimer(int id, unsigned intervalMs) override {
    // With no callback given, each tick arrives as WM_TIMER in dialogProcedure(), with the id in
    // wParam. Ticks repeat until stopTimer(), and starting an id that is already running replaces
    // its timer.
    SetTimer(dialog_, static_cast<UINT_PTR>(id), intervalMs, nullptr);
  }

  // A tick already in the message queue is not removed, so onTimer() can still be called once
  // after this.
  void stopTimer(int id) override { KillTimer(dialog_, static_cast<UINT_PTR>(id)); }

  void messageBox(const std::string& text, const std::string& caption) override {
    // The box runs its own message loop, so timers go on calling the controller while this call
    // waits.
    MessageBoxA(dialog_, text.c_str(), caption.c_str(), MB_OK);
  }

  // Only marks the dialog as finished: the controller's code after this call still runs, and the
  // window closes once the dialog procedure has returned. The result becomes the return value of
  // runDialog().
  void endDialog(int result) override { EndDialog(dialog_, result); }

 private:
  static std::string itemText(HWND window, bool combo, int index) {
    LRESULT length = SendMessageA(window, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return std::string();
    // The length reported leaves out the terminator.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(window, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(buffer.data()));
    // The reported length may exceed the real one, so the string ends at the terminator and not at
    // the buffer's end.
    return std::string(buffer.data());
  }

  DialogController& controller_;
  HICON icon_;
  HWND dialog_ = nullptr;
  // Set once setFocus() has reached a control; decides what WM_INITDIALOG returns.
  bool focusSet_ = false;
};

// While minimized the dialog shows its icon centred in the client area.
void paintMinimized(HWND dialog, HICON icon) {
  PAINTSTRUCT paint;
  // BeginPaint also marks the window as painted; without it Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(dialog, &paint);
  SendMessageA(dialog, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(dialog, &client);
  // The added 1 rounds half a pixel up: a client width of 37 and an icon of 32 give (37 - 32 + 1)
  // / 2 = 3.
  int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, icon);
  EndPaint(dialog, &paint);
}

// Finds the view in the window's DWLP_USER slot. Some messages, such as WM_SETFONT, come before
// WM_INITDIALOG has filled it, which is why the other cases test for null.
INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* view = reinterpret_cast<Win32DialogView*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      view = reinterpret_cast<Win32DialogView*>(lParam);
      // Has to come before onInit(): filling the controls there can send WM_COMMAND back into this
      // procedure, which needs the pointer.
      SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(view));
      view->attach(dialog);
      if (view->icon() != nullptr) {
        SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(view->icon()));
        SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(view->icon()));
      }
      view->controller().onInit(*view);
      // FALSE keeps a focus the controller chose; TRUE lets the dialog
      // manager focus the first tab stop.
      return view->focusWasSet() ? FALSE : TRUE;
    }
    case WM_COMMAND: {
      if (view == nullptr) return FALSE;
      // For example, a wParam of 0x030003E9 is control 1001 with code 0x0300, EN_CHANGE.
      int id = LOWORD(wParam);
      UINT code = HIWORD(wParam);
      HWND control = reinterpret_cast<HWND>(lParam);
      // Enter and Escape arrive as IDOK/IDCANCEL from no control (or from
      // buttons of those ids); the close box arrives as IDCANCEL too.
      if ((id == IDOK || id == IDCANCEL) && (control == nullptr || code == BN_CLICKED)) {
        if (id == IDOK) view->controller().onOk();
        else view->controller().onCancel();
        return TRUE;
      }
      // Focus changes of the OK and Cancel buttons do get here, while their clicks went to onOk()
      // or onCancel() above. Menu and accelerator commands have no control and are left unhandled.
      ControlEvent event;
      if (control != nullptr && eventOf(kindOf(control), code, &event)) {
        view->controller().onControl(id, event);
        return TRUE;
      }
      return FALSE;
    }
    case WM_TIMER:
      if (view == nullptr) return FALSE;
      view->controller().onTimer(static_cast<int>(wParam));
      return TRUE;
    case WM_PAINT:
      if (view != nullptr && view->icon() != nullptr && IsIconic(dialog)) {
        paintMinimized(dialog, view->icon());
        return TRUE;
      }
      return FALSE;
    case WM_QUERYDRAGICON:
      if (view == nullptr || view->icon() == nullptr) return FALSE;
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(view->icon()));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Blocks until the controller calls endDialog() and returns the result given there, or -1 when the
// dialog cannot be created.
int runDialog(int templateId, DialogController& controller) {
  // Progress bars and the other common controls need their classes.
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&classes);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  // LoadIcon returns a shared icon, which must not be destroyed. Should the resource be absent,
  // the icon is null and the procedure leaves out the icon steps.
  HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
  Win32DialogView view(controller, icon);
  // The view's address arrives as the lParam of WM_INITDIALOG. As the call returns only after the
  // dialog has ended, the view on this stack outlives its use.
  INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(templateId), nullptr, dialogProcedure,
                                   reinterpret_cast<LPARAM>(&view));
  return static_cast<int>(result);
}

void showMessageBox(const std::string& text, const std::string& caption) {
  // Has no owner window, so unlike the view's messageBox() it disables no dialog while it is open.
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

}  // namespace platform
