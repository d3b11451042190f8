// Special folders and shell links through the Windows shell (shell32, ole32).
#include "platform/shell.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace platform {

namespace {

// The link file name in UTF-16 through the ANSI code page, as IPersistFile wants it.
bool wideName(const std::string& name, WCHAR (&out)[MAX_PATH]) {
  // The -1 converts the closing zero as well, so it needs room too: with MAX_PATH at 260, a name
  // of 259 UTF-16 units fits and a longer one returns false.
  return ::MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, out, MAX_PATH) != 0;
}

}  // namespace

bool specialFolderPath(SpecialFolder folder, std::string* path) {
  // Every value other than StartMenu gives the desktop.
  int csidl = folder == SpecialFolder::StartMenu ? CSIDL_STARTMENU : CSIDL_DESKTOP;
  LPITEMIDLIST list = nullptr;
  if (::SHGetSpecialFolderLocation(nullptr, csidl, &list) != S_OK || !list) return false;
  char buf[MAX_PATH];
  // The list was allocated by the shell and is ours to free, so it is freed before the result is
  // looked at. The conversion fails for a folder that has no place in the file system.
  BOOL ok = ::SHGetPathFromIDListA(list, buf);
  ::CoTaskMemFree(list);
  if (!ok) return false;
  *path = buf;
  return true;
}

bool createShellLink(const std::string& linkFile, const std::string& target, const std::string& description) {
  WCHAR wide[MAX_PATH];
  if (!wideName(linkFile, wide)) return false;
  // S_FALSE, for a thread already initialized, is a success too and needs its own CoUninitialize.
  // A failure such as RPC_E_CHANGED_MODE must not be paired with one, or it would undo another
  // caller's initialization.
  HRESULT init = ::CoInitialize(nullptr);
  bool saved = false;
  IShellLinkA* link = nullptr;
  if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
    link->SetPath(target.c_str());
    link->SetDescription(description.c_str());
    IPersistFile* file = nullptr;
    // The link's contents are set through IShellLinkA, but files are read and written through the
    // same object's IPersistFile.
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      // TRUE: the saved file becomes the object's current file.
      saved = SUCCEEDED(file->Save(wide, TRUE));
      file->Release();
    }
    // Interfaces have to be released before CoUninitialize, which may unload the code behind them.
    link->Release();
  }
  if (SUCCEEDED(init)) ::CoUninitialize();
  return saved;
}

bool readShellLink(const std::string& linkFile, std::string* target, std::string* description) {
  WCHAR wide[MAX_PATH];
  if (!wideName(linkFile, wide)) return false;
  HRESULT init = ::CoInitialize(nullptr);
  bool loaded = false;
  IShellLinkA* link = nullptr;
  if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      if (SUCCEEDED(file->Load(wide, STGM_READ))) {
        char path[MAX_PATH] = "";
        char text[MAX_PATH] = "";
        // SLGP_RAWPATH: the path as stored, without resolving it again.
        loaded = SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
                 SUCCEEDED(link->GetDescription(text, MAX_PATH));
        // Both strings are written together or not at all, so after a failure the caller's values
        // are unchanged.
        if (loaded) {
          *target = path;
          *description = text;
        }
      }
      file->Release();
    }
    link->Release();
  }
  if (SUCCEEDED(init)) ::CoUninitialize();
  return loaded;
}

}  // namespace platform
