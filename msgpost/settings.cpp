/*
 * Takes the environment once into a plain Environment, from which the two setting functions work
 * out their numbers without touching the process again.
 */
#include "msgpost/settings.h"

#include "common/text.h"
#include "platform/env.h"

namespace msgpost {

Environment readEnvironment() {
  Environment env;
  env.encrypt = platform::getEnv("VORMETTA_ENCRYPT_DATA", nullptr);
  env.hasDelay = platform::getEnv("SLOG_DELAY", &env.delay);
  env.hasRetries = platform::getEnv("SLOG_RETRIES", &env.retries);
  return env;
}

int pauseSetting(const Environment& env) {
  if (!env.hasDelay) return kDefaultPauseMs;
  // Set but non-numeric text converts to 0, which passes both clamps and means no pause, not the
  // default.
  int v = common::toInt(env.delay);
  if (v < 0) return kNegativePauseMs;
  if (v > kMaxPauseMs) return kMaxPauseMs;
  return v;
}

int retriesSetting(const Environment& env) {
  if (!env.hasRetries) return kDefaultRetries;
  int v = common::toInt(env.retries);
  if (v < 0) return 0;
  if (v > kMaxRetries) return kRetriesAboveMax;
  return v;
}

}  // namespace msgpost
