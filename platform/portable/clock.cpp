// The parts of platform/clock.h that the C++ library gives on every target.
#include "platform/clock.h"

#include <vector>

namespace platform {

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

std::string formatTime(const std::string& format, const std::tm& tm, std::size_t maxLength) {
  if (format.empty()) return std::string();
  // strftime gives 0 both for an empty result and for one that does not fit;
  // grow the buffer a few times before taking 0 as "empty".
  std::vector<char> buf(maxLength + 1 < 256 ? 256 : maxLength + 1);
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::size_t n = std::strftime(buf.data(), buf.size(), format.c_str(), &tm);
    if (n > 0) {
      std::string out(buf.data(), n);
      if (out.size() > maxLength) out.resize(maxLength);
      return out;
    }
    buf.resize(buf.size() * 4);
  }
  return std::string();
}

}  // namespace platform
