// The filter's matcher over lists of grocery titles: one keystroke's rematch
// must stay well inside a frame even for large lists. "single" keeps the
// work on the calling thread; "parallel" lets the ranking split it (lists
// below its threshold stay on the calling thread either way).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <vantor/fuzzy/fuzzy.hpp>

#include "titles.hpp"

namespace {

const std::vector<std::string>& titles(std::size_t count) {
  static std::map<std::size_t, std::vector<std::string>> cache;
  auto it = cache.find(count);
  if (it == cache.end()) it = cache.emplace(count, vantor::bench::groceryTitles(count)).first;
  return it->second;
}

void fuzzyRank(benchmark::State& state, const char* pattern, unsigned threads) {
  const std::vector<std::string>& list = titles(static_cast<std::size_t>(state.range(0)));
  std::size_t matches = 0;
  for (auto _ : state) {
    const vantor::fuzzy::Ranking ranking = vantor::fuzzy::rank(pattern, list, {.threads = threads});
    matches = ranking.size();
    benchmark::DoNotOptimize(ranking.entries().data());
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void registerRank() {
  for (const char* pattern : {"ch", "ptat"}) {
    for (const auto& [mode, threads] : {std::pair{"single", 1U}, std::pair{"parallel", 0U}}) {
      benchmark::RegisterBenchmark((std::string("fuzzyRank/") + pattern + "/" + mode).c_str(), fuzzyRank,
                                   pattern, threads)
          ->Arg(24)
          ->Arg(10'000)
          ->Arg(100'000)
          ->Arg(1'000'000)
          ->UseRealTime()
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

const int kRegistered = (registerRank(), 0);

}  // namespace
