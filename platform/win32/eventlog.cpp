// The event log behind platform/eventlog.h: advapi32 as it is.
#include "platform/eventlog.h"

#include <windows.h>

namespace platform {

namespace {

// Reads, writes and clears Windows event logs. Reading goes through one stateless object, handed
// out by systemEventLog: the caller opens a handle, passes it to each read and closes it.
// writeEvent and clearEventLog do not use that object; they acquire and release a handle of their
// own within the call. Apart from open, results are Win32 error codes, 0 meaning success.
class Win32EventLog : public EventLogApi {
 public:
  EventLogHandle open(const std::string& logName) override {
    return static_cast<EventLogHandle>(::OpenEventLogA(nullptr, logName.c_str()));
  }

  unsigned long read(EventLogHandle handle, unsigned long flags, std::uint32_t recordNumber, bool wide,
                     unsigned char* buffer, std::uint32_t size, std::uint32_t* bytesRead,
                     std::uint32_t* minNeeded) override {
    DWORD read = 0;
    DWORD needed = 0;
    BOOL ok = wide ? ::ReadEventLogW(static_cast<HANDLE>(handle), flags, recordNumber, buffer, size, &read, &needed)
                   : ::ReadEventLogA(static_cast<HANDLE>(handle), flags, recordNumber, buffer, size, &read, &needed);
    unsigned long error = ok ? 0 : ::GetLastError();
    *bytesRead = ok ? read : 0;
    // When the buffer is too small for the next record, this is the size to retry with.
    if (minNeeded) *minNeeded = needed;
    // A call that succeeds with nothing read counts as the end of the log.
    if (ok && read == 0) error = kErrorHandleEof;
    // A failure must not return 0, which would pass for success.
    if (!ok && error == 0) error = kErrorHandleEof;
    return error;
  }

  void close(EventLogHandle handle) override {
    if (handle) ::CloseEventLog(static_cast<HANDLE>(handle));
  }
};

std::wstring wideFromUtf8(const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

}  // namespace

EventLogApi& systemEventLog() {
  static Win32EventLog log;
  return log;
}

unsigned long writeEvent(const EventToWrite& event) {
  HANDLE source = ::RegisterEventSourceW(nullptr, wideFromUtf8(event.sourceName).c_str());
  if (!source) return ::GetLastError();
  std::vector<std::wstring> wide;
  for (const std::string& s : event.strings) wide.push_back(wideFromUtf8(s));
  // These are bare pointers into wide, so they are collected only once wide has stopped growing. A
  // push_back that reallocates moves the strings, and pointers to short ones kept inside the
  // objects would dangle.
  std::vector<LPCWSTR> strings;
  for (const std::wstring& w : wide) strings.push_back(w.c_str());
  BOOL ok = ::ReportEventW(source, event.eventType, event.eventCategory, event.eventId, nullptr,
                           static_cast<WORD>(strings.size()), static_cast<DWORD>(event.data.size()),
                           strings.empty() ? nullptr : strings.data(),
                           event.data.empty() ? nullptr : const_cast<char*>(event.data.data()));
  // Taken before the source is released, since that call may change the thread's last error.
  unsigned long error = ok ? 0 : ::GetLastError();
  ::DeregisterEventSource(source);
  return error;
}

unsigned long createEventLog(const std::string&) { return 0; }

unsigned long clearEventLog(const std::string& logName) {
  HANDLE h = ::OpenEventLogA(nullptr, logName.c_str());
  if (!h) return ::GetLastError();
  unsigned long error = ::ClearEventLogA(h, nullptr) ? 0 : ::GetLastError();
  ::CloseEventLog(h);
  return error;
}

}  // namespace platform
