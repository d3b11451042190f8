// The environment settings of a msgpost run: VORMETTA_ENCRYPT_DATA,
// SLOG_DELAY and SLOG_RETRIES, with their clamps.
#pragma once

#include <string>

namespace msgpost {

constexpr int kDefaultPauseMs = 10;
constexpr int kMaxPauseMs = 100;
constexpr int kNegativePauseMs = 1;  // a negative SLOG_DELAY counts as 1, not 0
constexpr int kDefaultRetries = 5;
constexpr int kMaxRetries = 5;
constexpr int kRetriesAboveMax = 3;  // SLOG_RETRIES above 5 counts as 3, not 5

struct Environment {
  bool encrypt = false;  // VORMETTA_ENCRYPT_DATA is set, whatever its value
  bool hasDelay = false;
  std::string delay;
  bool hasRetries = false;
  std::string retries;
};

// The three variables of this process.
Environment readEnvironment();

// SLOG_DELAY by atoi rules: unset 10, below 0 gives 1, above 100 gives 100.
int pauseSetting(const Environment& env);
// SLOG_RETRIES by atoi rules: unset 5, below 0 gives 0, above 5 gives 3.
int retriesSetting(const Environment& env);

}  // namespace msgpost
