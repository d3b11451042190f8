// Win32 clock behind platform/clock.h.
#include "platform/clock.h"

#include <windows.h>

#include <ctime>

namespace platform {

std::int64_t SystemClock::now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Counts milliseconds since system start, so a change of the wall clock cannot move a deadline
// built from it.
std::int64_t SystemClock::monotonicMs() { return static_cast<std::int64_t>(::GetTickCount64()); }

std::tm SystemClock::localTime(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm out{};
  ::localtime_s(&out, &tt);
  return out;
}

void SystemClock::sleepMs(int ms) {
  // Without this test, -1 would convert to INFINITE and the call would never return.
  if (ms > 0) ::Sleep(static_cast<DWORD>(ms));
}

}  // namespace platform
