#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/syserror.h"

namespace {

TEST(Env, SetGetAndExpand) {
  ASSERT_TRUE(platform::setEnv("VM_TEST_NAME", "host1"));
  std::string v;
  ASSERT_TRUE(platform::getEnv("VM_TEST_NAME", &v));
  EXPECT_EQ(v, "host1");
  EXPECT_FALSE(platform::getEnv("VM_TEST_SURELY_UNSET", &v));
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"MARK %VM_TEST_NAME% %H", "MARK host1 %H"},
      {"%VM_TEST_SURELY_UNSET%", "%VM_TEST_SURELY_UNSET%"},
      {"100%", "100%"},
      {"%VM_TEST_NAME%%VM_TEST_NAME%", "host1host1"},
      {"a%%b", "a%%b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::expandEnvironment(c.in), c.out) << c.in;
  EXPECT_EQ(platform::expandEnvironment("%VM_TEST_NAME%", 3), "hos");
}

TEST(Env, UnsetRemovesAVariableEvenAnEmptyOne) {
  ASSERT_TRUE(platform::setEnv("VM_TEST_GONE", ""));
  ASSERT_TRUE(platform::getEnv("VM_TEST_GONE", nullptr));
  EXPECT_TRUE(platform::unsetEnv("VM_TEST_GONE"));
  EXPECT_FALSE(platform::getEnv("VM_TEST_GONE", nullptr));
  EXPECT_TRUE(platform::unsetEnv("VM_TEST_GONE"));  // already gone
}

TEST(Clock, FormatTime) {
  std::tm tm{};
  tm.tm_year = 2011 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 2;
  tm.tm_hour = 14;
  tm.tm_min = 5;
  tm.tm_sec = 9;
  EXPECT_EQ(platform::formatTime("%Y/%m/%d %H:%M:%S", tm), "2011/03/02 14:05:09");
  EXPECT_EQ(platform::formatTime("MARK %H:%M", tm), "MARK 14:05");
  EXPECT_EQ(platform::formatTime("", tm), "");
  EXPECT_EQ(platform::formatTime("%Y%m%d", tm, 4), "2011");
  std::string longText(3000, 'x');
  EXPECT_EQ(platform::formatTime(longText, tm).size(), 1000u);
}

TEST(Clock, SystemClockMovesForward) {
  platform::Clock& c = platform::systemClock();
  // The tick behind the monotonic clock may be as coarse as 16 ms, so ask
  // only that a 50 ms sleep is seen as at least 30 ms.
  std::int64_t a = c.monotonicMs();
  c.sleepMs(50);
  EXPECT_GE(c.monotonicMs() - a, 30);
  EXPECT_GT(c.now(), 1600000000);
}

TEST(SysError, DescriptionOfAKnownCode) {
#ifdef _WIN32
  const unsigned long code = 2;  // ERROR_FILE_NOT_FOUND
#else
  const unsigned long code = 2;  // ENOENT
#endif
  std::string d = platform::systemErrorDescription(code);
  ASSERT_GE(d.size(), 2u);
  EXPECT_EQ(d.substr(d.size() - 2), "\r\n");
  platform::setLastSystemError(code);
  EXPECT_EQ(platform::lastSystemError(), code);
}

}  // namespace
