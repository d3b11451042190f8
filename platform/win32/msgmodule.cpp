// Message modules behind platform/msgmodule.h: DLLs with message tables,
// loaded as data files and read with FormatMessageA (or FormatMessageW for
// texts in UTF-8).
#include "platform/msgmodule.h"

#include <windows.h>

namespace platform {

namespace {
// FormatMessage takes as many arguments from the array as the message asks
// for (up to %99): the array always has 99 entries, those beyond the
// strings given being empty, so a message never reads past it.
constexpr std::size_t kMaxInsertions = 99;
}  // namespace

MessageModule loadMessageModule(const std::string& path) {
  // A MessageModule is the HMODULE the system gave.
  return reinterpret_cast<MessageModule>(::LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

bool formatModuleMessage(MessageModule module, std::uint32_t messageId, const std::vector<std::string>& strings,
                         std::size_t bufferChars, std::string* text) {
  if (!module || bufferChars == 0) return false;
  std::vector<DWORD_PTR> args(kMaxInsertions, reinterpret_cast<DWORD_PTR>(""));
  for (std::size_t i = 0; i < strings.size() && i < kMaxInsertions; ++i) {
    args[i] = reinterpret_cast<DWORD_PTR>(strings[i].c_str());
  }
  std::vector<char> buf(bufferChars);
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, static_cast<LPCVOID>(module),
                             messageId, 0, buf.data(), static_cast<DWORD>(bufferChars),
                             reinterpret_cast<va_list*>(args.data()));
  if (n == 0) return false;
  text->assign(buf.data(), n);
  return true;
}

namespace {

std::wstring wideFromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::string utf8FromWide(const wchar_t* text, int length) {
  if (length <= 0) return std::string();
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, nullptr, nullptr);
  return out;
}

}  // namespace

bool formatModuleMessageUtf8(MessageModule module, std::uint32_t messageId, const std::vector<std::string>& strings,
                             std::size_t bufferChars, std::string* text) {
  if (!module || bufferChars == 0) return false;
  std::vector<std::wstring> wide;
  for (std::size_t i = 0; i < strings.size() && i < kMaxInsertions; ++i) wide.push_back(wideFromUtf8(strings[i]));
  std::vector<DWORD_PTR> args(kMaxInsertions, reinterpret_cast<DWORD_PTR>(L""));
  for (std::size_t i = 0; i < wide.size(); ++i) args[i] = reinterpret_cast<DWORD_PTR>(wide[i].c_str());
  std::vector<wchar_t> buf(bufferChars);
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, static_cast<LPCVOID>(module),
                             messageId, 0,
                             buf.data(), static_cast<DWORD>(bufferChars), reinterpret_cast<va_list*>(args.data()));
  if (n == 0) return false;
  *text = utf8FromWide(buf.data(), static_cast<int>(n));
  return true;
}

void freeMessageModule(MessageModule module) {
  if (module) ::FreeLibrary(reinterpret_cast<HMODULE>(module));
}

}  // namespace platform
