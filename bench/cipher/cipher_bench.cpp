// The cipher forms on the send path: every agent datagram (at most 1023
// characters) may be scrambled and then encrypted, at up to about 100 per
// second with the default message delay, so each should cost well under a
// millisecond.
#include <benchmark/benchmark.h>

#include <string>

#include "common/key_file.h"
#include "common/payload.h"
#include "common/scramble.h"
#include "platform/clock.h"

namespace {

const std::string kDatagram = "<14>host1 " + std::string(1013, 'x');

void BM_Scramble(benchmark::State& state) {
  platform::Clock& clock = platform::systemClock();
  for (auto _ : state) benchmark::DoNotOptimize(common::scrambleText(kDatagram, clock));
}
BENCHMARK(BM_Scramble);

void BM_Descramble(benchmark::State& state) {
  std::string s = common::scrambleText(kDatagram, platform::systemClock());
  for (auto _ : state) benchmark::DoNotOptimize(common::descrambleText(s));
}
BENCHMARK(BM_Descramble);

void BM_EncryptPayload(benchmark::State& state) {
  std::string payload;
  for (auto _ : state) {
    common::encryptPayload("6759a2c4", "bench key text", kDatagram, &payload);
    benchmark::DoNotOptimize(payload);
  }
}
BENCHMARK(BM_EncryptPayload);

void BM_DecodeKeyLine(benchmark::State& state) {
  std::string line;
  common::encodeKeyLine("6759a2c4 " + std::string(38, 'k'), 7, &line);
  for (auto _ : state) benchmark::DoNotOptimize(common::decodeKeyLine(line));
}
BENCHMARK(BM_DecodeKeyLine);

}  // namespace

BENCHMARK_MAIN();
