// Keyword match and text match on 200-character texts: the cost every
// keyword rule pays per message.
#include <benchmark/benchmark.h>

#include <string>

#include "common/match.h"

namespace {

std::string text200() {
  // The two literals come to 185 characters, so the resize below adds 15 of "x" at the end.
  std::string t =
      "System 7036: Service Control Manager: The Windows Update service entered the running state. "
      "Source host reported that the scheduled maintenance task completed with status code zero, ok.";
  t.resize(200, 'x');
  return t;
}

void BM_KeywordMatchMiss(benchmark::State& state) {
  std::string t = text200();
  for (auto _ : state) benchmark::DoNotOptimize(common::keywordMatch("failed", t));
}
BENCHMARK(BM_KeywordMatchMiss);

void BM_KeywordMatchHitAtEnd(benchmark::State& state) {
  std::string t = text200();
  // The first "xxxx" stands at offset 185, in the padding, so a search from the front passes over
  // the whole sentence before it hits.
  for (auto _ : state) benchmark::DoNotOptimize(common::keywordMatch("xxxx", t));
}
BENCHMARK(BM_KeywordMatchHitAtEnd);

void BM_TextMatchMiss(benchmark::State& state) {
  std::string t = text200();
  for (auto _ : state) benchmark::DoNotOptimize(common::textMatch(" failed", t));
}
BENCHMARK(BM_TextMatchMiss);

void BM_TextMatchWildcardMiss(benchmark::State& state) {
  std::string t = text200();
  // The text holds "se" in "service" but no "zzz", so the part before the star can be found and
  // the part after it cannot.
  for (auto _ : state) benchmark::DoNotOptimize(common::textMatch("se*zzz", t));
}
BENCHMARK(BM_TextMatchWildcardMiss);

}  // namespace

BENCHMARK_MAIN();
