// Aggregating a deep order book side (10^5 entries) into price steps; the time should grow
// linearly with the number of entries, whatever the number of steps.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "model/aggregate.h"

namespace {

std::vector<model::PriceSize> RandomBook(std::size_t n) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> price(1000, 100000);
  std::uniform_real_distribution<double> size(0.001, 5);
  std::vector<model::PriceSize> entries(n);
  for (auto& e : entries) e = {price(random), size(random)};
  return entries;
}

// range(0): entries; range(1): step width in hundredths (1 gives ~10^7 possible steps, so almost
// every entry opens its own level; 100000 gives ~1000 levels).
void BM_AggregateBook(benchmark::State& state) {
  const auto entries = RandomBook(static_cast<std::size_t>(state.range(0)));
  const double agg = static_cast<double>(state.range(1)) / 100;
  for (auto _ : state) {
    model::Book book = model::AggregateBook(entries, agg);
    benchmark::DoNotOptimize(book.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_AggregateBook)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 100000}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
