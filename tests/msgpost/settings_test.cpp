#include "msgpost/settings.h"

#include <gtest/gtest.h>

#include "platform/env.h"

namespace {

msgpost::Environment withDelayAndRetries(const char* delay, const char* retries) {
  msgpost::Environment env;
  if (delay) {
    env.hasDelay = true;
    env.delay = delay;
  }
  if (retries) {
    env.hasRetries = true;
    env.retries = retries;
  }
  return env;
}

TEST(Settings, PauseClamps) {
  const struct {
    const char* value;
    int pause;
  } cases[] = {
      {nullptr, 10}, {"0", 0}, {"55", 55}, {"100", 100}, {"101", 100}, {"99999999999", 100},
      {"-4", 1},     {"-1", 1}, {"abc", 0}, {"", 0},      {" 20ms", 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(msgpost::pauseSetting(withDelayAndRetries(c.value, nullptr)), c.pause) << (c.value ? c.value : "unset");
  }
}

TEST(Settings, RetriesClampsAboveFiveToThree) {
  const struct {
    const char* value;
    int retries;
  } cases[] = {
      {nullptr, 5}, {"0", 0}, {"2", 2}, {"5", 5}, {"6", 3}, {"9", 3}, {"-3", 0}, {"x", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(msgpost::retriesSetting(withDelayAndRetries(nullptr, c.value)), c.retries)
        << (c.value ? c.value : "unset");
  }
}

TEST(Settings, ReadsTheThreeVariablesEncryptWithAnyValue) {
  ASSERT_TRUE(platform::setEnv("VORMETTA_ENCRYPT_DATA", "0"));
  ASSERT_TRUE(platform::setEnv("SLOG_DELAY", "-4"));
  ASSERT_TRUE(platform::unsetEnv("SLOG_RETRIES"));
  msgpost::Environment env = msgpost::readEnvironment();
  EXPECT_TRUE(env.encrypt);
  EXPECT_TRUE(env.hasDelay);
  EXPECT_EQ(env.delay, "-4");
  EXPECT_FALSE(env.hasRetries);
  ASSERT_TRUE(platform::unsetEnv("VORMETTA_ENCRYPT_DATA"));
  ASSERT_TRUE(platform::unsetEnv("SLOG_DELAY"));
  EXPECT_FALSE(msgpost::readEnvironment().encrypt);
}

}  // namespace
