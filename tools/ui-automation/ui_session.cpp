// The session's operations over user32; see ui_session.h.
#include "ui_session.h"

#include <cstdio>
#include <vector>

namespace {

constexpr DWORD kPollMs = 50;
constexpr int kMessageStatic = 0xFFFF;  // a message box's text control

bool isDialog(HWND window) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  return lstrcmpA(name, "#32770") == 0;
}

std::string windowText(HWND window) {
  // WM_GETTEXT, not GetWindowText: the latter does not ask a control of
  // another process for its text.
  LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return std::string();
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
  LRESULT n = SendMessageA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return std::string(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
}

DWORD processOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

struct Search {
  DWORD pid;              // 0: any process
  const std::string* caption;  // null: any message box
  HWND skip;
  HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  if (window == search->skip || !IsWindowVisible(window) || !isDialog(window)) return TRUE;
  if (search->pid != 0 && processOf(window) != search->pid) return TRUE;
  if (search->caption != nullptr) {
    if (windowText(window) != *search->caption) return TRUE;
  } else if (GetDlgItem(window, kMessageStatic) == nullptr) {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

HWND findTopLevel(DWORD pid, const std::string* caption, HWND skip) {
  Search search = {pid, caption, skip, nullptr};
  EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Wine's own path conversion, so that import (a Linux program) gets the
// file's Linux path. Absent on Windows.
bool unixPath(const std::string& path, std::string* result) {
  using Convert = char*(CDECL*)(const WCHAR*);
  auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) return false;
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return false;
  WCHAR wide[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, full, -1, wide, MAX_PATH) == 0) return false;
  char* converted = convert(wide);
  if (converted == nullptr) return false;
  *result = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return true;
}

// Under Wine a program started by vm-ui runs in a virtual desktop of this
// name and size (a window of its own on the X display, at its top left
// corner), where Wine draws caption bars and frames that a bare X server
// without a window manager does not; vm-ui moves itself there too, since
// windows are found only on one's own desktop.
// Another size (-d) gets a desktop of its own name, "vm-ui-WxH", since a
// desktop keeps the size it was made with.
const char kDesktopName[] = "vm-ui";

bool underWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

std::string desktopName(const std::string& size) {
  return size == kDefaultDesktopSize ? std::string(kDesktopName) : std::string(kDesktopName) + "-" + size;
}

bool enterVirtualDesktop(const std::string& size, std::string* error) {
  const std::string name = desktopName(size);
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Explorer\\Desktops", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    *error = "cannot set the virtual desktop's size";
    return false;
  }
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(size.c_str()),
                 static_cast<DWORD>(size.size() + 1));
  RegCloseKey(key);
  HDESK desktop = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (desktop == nullptr || !SetThreadDesktop(desktop)) {
    *error = "cannot enter the desktop " + name + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

UiSession::~UiSession() {
  if (started_) {
    if (!detached_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 1);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
}

bool UiSession::fail(const std::string& text) {
  error_ = text;
  return false;
}

HWND UiSession::control(int id) {
  if (window_ == nullptr) return nullptr;
  return GetDlgItem(window_, id);
}

bool UiSession::start(const std::string& program) {
  if (started_) return fail("a program was started already");
  std::string commandLine = "\"" + program + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  std::string desktop = desktopName(desktopSize_);
  if (underWine()) {
    if (!enterVirtualDesktop(desktopSize_, &error_)) return false;
    startup.lpDesktop = &desktop[0];
  }
  // The program's folder is its working folder, as for a shortcut.
  std::string folder = program;
  std::size_t slash = folder.find_last_of("\\/");
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
  if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process_)) {
    return fail("cannot start " + program + " (error " + std::to_string(GetLastError()) + ")");
  }
  started_ = true;
  return true;
}

bool UiSession::findWindow(const std::string& caption) {
  DWORD pid = started_ ? process_.dwProcessId : 0;
  DWORD waited = 0;
  for (;;) {
    HWND found = findTopLevel(pid, &caption, nullptr);
    if (found != nullptr) {
      window_ = found;
      return true;
    }
    if (started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process_.hProcess, &code);
      return fail("the program ended (exit code " + std::to_string(code) + ") before showing '" + caption + "'");
    }
    if (waited >= timeoutMs_) return fail("no window '" + caption + "' within " + std::to_string(timeoutMs_) + " ms");
    Sleep(kPollMs);
    waited += kPollMs;
  }
}

bool UiSession::setText(int id, const std::string& text) {
  HWND target = control(id);
  if (target == nullptr) return fail("no control " + std::to_string(id));
  if (!SendMessageA(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()))) {
    return fail("control " + std::to_string(id) + " refused the text");
  }
  return true;
}

bool UiSession::selectItem(int id, const std::string& item) {
  HWND target = control(id);
  if (target == nullptr) return fail("no control " + std::to_string(id));
  // CB_SELECTSTRING matches a prefix without regard to case: go on from
  // each match until the selected item is the text exactly.
  LRESULT count = SendMessageA(target, CB_GETCOUNT, 0, 0);
  LRESULT from = -1;
  for (LRESULT tries = 0; tries < count; ++tries) {
    LRESULT i = SendMessageA(target, CB_SELECTSTRING, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(item.c_str()));
    if (i == CB_ERR || (from >= 0 && i <= from)) break;
    // A drop-down list's window text is its selected item (CB_GETLBTEXT
    // does not cross processes under Wine).
    if (windowText(target) == item) {
      PostMessageA(window_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(target));
      return true;
    }
    from = i;
  }
  return fail("list " + std::to_string(id) + " has no item '" + item + "'");
}

bool UiSession::click(int id) {
  HWND target = control(id);
  if (target == nullptr) return fail("no control " + std::to_string(id));
  if (!IsWindowEnabled(target)) return fail("control " + std::to_string(id) + " is disabled");
  PostMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(target));
  return true;
}

bool UiSession::setChecked(int id, bool checked) {
  HWND target = control(id);
  if (target == nullptr) return fail("no control " + std::to_string(id));
  if (!IsWindowEnabled(target)) return fail("control " + std::to_string(id) + " is disabled");
  SendMessageA(target, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // Sent and waited for (within the time-out), so that the next step sees
  // what the program made of the tick, such as a button it enabled.
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(target),
                           SMTO_NORMAL, timeoutMs_, &result)) {
    return fail("control " + std::to_string(id) + ": the click was not handled within " +
                std::to_string(timeoutMs_) + " ms");
  }
  return true;
}

bool UiSession::pressKey(WORD virtualKey) {
  if (window_ == nullptr) return fail("no current window");
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  DWORD thread = GetWindowThreadProcessId(window_, nullptr);
  HWND target = window_;
  if (GetGUIThreadInfo(thread, &info) && info.hwndFocus != nullptr) target = info.hwndFocus;
  // Posted into the program's queue, the keys pass its dialog loop's
  // IsDialogMessage like typed ones.
  PostMessageA(target, WM_KEYDOWN, virtualKey, 1);
  PostMessageA(target, WM_KEYUP, virtualKey, 0xC0000001);
  return true;
}

bool UiSession::focus(int id) {
  HWND target = control(id);
  if (target == nullptr) return fail("no control " + std::to_string(id));
  PostMessageA(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
  // Sent messages overtake posted ones: wait for the focus before a later
  // step sends anything.
  DWORD thread = GetWindowThreadProcessId(window_, nullptr);
  for (DWORD waited = 0;; waited += kPollMs) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(thread, &info) && info.hwndFocus == target) return true;
    if (waited >= timeoutMs_) return fail("control " + std::to_string(id) + " did not take the focus");
    Sleep(kPollMs);
  }
}

bool UiSession::isEnabled(int id, bool* enabled) {
  HWND target = control(id);
  if (target == nullptr) return fail("no control " + std::to_string(id));
  *enabled = IsWindowEnabled(target) != FALSE;
  return true;
}

bool UiSession::readText(int id, std::string* text) {
  HWND target = control(id);
  if (target == nullptr) return fail("no control " + std::to_string(id));
  *text = windowText(target);
  return true;
}

bool UiSession::waitText(int id, const std::string& text, std::string* last) {
  DWORD waited = 0;
  for (;;) {
    if (!readText(id, last)) return false;
    if (*last == text) return true;
    if (waited >= timeoutMs_) {
      return fail("control " + std::to_string(id) + " shows '" + *last + "', not '" + text + "', after " +
                  std::to_string(timeoutMs_) + " ms");
    }
    Sleep(kPollMs);
    waited += kPollMs;
  }
}

bool UiSession::findMessageBox(std::string* text) {
  DWORD pid = started_ ? process_.dwProcessId : (window_ != nullptr ? processOf(window_) : 0);
  DWORD waited = 0;
  for (;;) {
    HWND found = findTopLevel(pid, nullptr, window_);
    if (found != nullptr) {
      box_ = found;
      *text = windowText(GetDlgItem(found, kMessageStatic));
      return true;
    }
    if (waited >= timeoutMs_) return fail("no message box within " + std::to_string(timeoutMs_) + " ms");
    Sleep(kPollMs);
    waited += kPollMs;
  }
}

bool UiSession::noMessageBox() {
  DWORD pid = started_ ? process_.dwProcessId : (window_ != nullptr ? processOf(window_) : 0);
  HWND found = findTopLevel(pid, nullptr, window_);
  if (found == nullptr) return true;
  return fail("a message box is open: '" + windowText(GetDlgItem(found, kMessageStatic)) + "'");
}

bool UiSession::pressOk() {
  if (box_ == nullptr || !IsWindow(box_)) return fail("no message box is open");
  HWND ok = GetDlgItem(box_, IDOK);
  if (ok == nullptr) return fail("the message box has no OK button");
  PostMessageA(box_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  DWORD waited = 0;
  while (IsWindow(box_)) {
    if (waited >= timeoutMs_) return fail("the message box stayed open after OK");
    Sleep(kPollMs);
    waited += kPollMs;
  }
  box_ = nullptr;
  return true;
}

bool UiSession::screenshot(const std::string& file, bool wholeScreen) {
  char display[256] = {};
  DWORD n = GetEnvironmentVariableA("DISPLAY", display, sizeof display);
  if (n == 0 || n >= sizeof display) return fail("no X display (DISPLAY is not set): screenshots need Wine on X");
  std::string target;
  if (!unixPath(file, &target)) return fail("cannot turn " + file + " into a Linux path (not under Wine?)");
  if (target.find_first_of("'\"") != std::string::npos) return fail("quotes in the screenshot path");
  std::string crop;
  if (!wholeScreen) {
    HWND window = box_ != nullptr && IsWindow(box_) ? box_ : window_;
    if (window == nullptr) return fail("no current window");
    RECT r;
    GetWindowRect(window, &r);
    // The root window is the virtual screen; clip to it.
    LONG right = r.right < GetSystemMetrics(SM_CXSCREEN) ? r.right : GetSystemMetrics(SM_CXSCREEN);
    LONG bottom = r.bottom < GetSystemMetrics(SM_CYSCREEN) ? r.bottom : GetSystemMetrics(SM_CYSCREEN);
    LONG left = r.left > 0 ? r.left : 0;
    LONG top = r.top > 0 ? r.top : 0;
    if (right <= left || bottom <= top) return fail("the window is off the screen");
    char geometry[96];
    std::snprintf(geometry, sizeof geometry, " -crop %ldx%ld+%ld+%ld +repage", right - left, bottom - top, left, top);
    crop = geometry;
  }
  DeleteFileA(file.c_str());
  // import writes under a temporary name and the shell renames it when it
  // is complete, so the file appears whole or not at all.
  std::string partial = target + ".part.png";
  std::string commandLine = "/bin/sh -c \"import -display '" + std::string(display) + "' -window root" + crop +
                            " '" + partial + "' && mv '" + partial + "' '" + target + "'\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION shell = {};
  // Wine starts Linux programs too, but gives no handle to wait on: watch
  // for the file instead.
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &shell)) {
    return fail("cannot run import (error " + std::to_string(GetLastError()) + ")");
  }
  if (shell.hProcess != nullptr) CloseHandle(shell.hProcess);
  if (shell.hThread != nullptr) CloseHandle(shell.hThread);
  DWORD waited = 0;
  while (!fileExists(file)) {
    if (waited >= timeoutMs_) return fail("import made no " + target + " within " + std::to_string(timeoutMs_) + " ms");
    Sleep(kPollMs);
    waited += kPollMs;
  }
  return true;
}

bool UiSession::close(DWORD* exitCode) {
  if (window_ == nullptr) return fail("no current window");
  PostMessageA(window_, WM_CLOSE, 0, 0);
  if (!started_) {
    *exitCode = 0;
    return true;
  }
  return waitForEnd(exitCode);
}

bool UiSession::waitForEnd(DWORD* exitCode) {
  if (!started_) return fail("no program was started");
  if (WaitForSingleObject(process_.hProcess, timeoutMs_) != WAIT_OBJECT_0) {
    return fail("the program did not end within " + std::to_string(timeoutMs_) + " ms");
  }
  GetExitCodeProcess(process_.hProcess, exitCode);
  window_ = nullptr;
  return true;
}
