// Reading a deep Bitstamp order book reply (10^5 entries a side): the error-reply check and the
// decoding into numbers, as OrderBook runs them on every reply.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "bitstamp/book.h"
#include "bitstamp/reply.h"

namespace {

// A reply of Bitstamp's documented shape with `n` bids and `n` asks.
std::string BookReply(std::size_t n) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> size(0.001, 5);
  std::string body = R"({"timestamp": "1523543859", "microtimestamp": "1523543859123456", )";
  char entry[64];
  for (const char* side : {"bids", "asks"}) {
    body += std::string(side == std::string("bids") ? "" : ", ") + "\"" + side + "\": [";
    for (std::size_t i = 0; i < n; ++i) {
      const double price = side == std::string("bids") ? 7000.0 - 0.01 * static_cast<double>(i)
                                                       : 7000.01 + 0.01 * static_cast<double>(i);
      std::snprintf(entry, sizeof entry, "%s[\"%.2f\", \"%.8f\"]", i == 0 ? "" : ", ", price,
                    size(random));
      body += entry;
    }
    body += "]";
  }
  return body + "}";
}

void BM_DecodeOrderBook(benchmark::State& state) {
  const std::string body = BookReply(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto checked = bitstamp::CheckReply(body);
    auto book = bitstamp::DecodeOrderBook(body);
    benchmark::DoNotOptimize(checked);
    benchmark::DoNotOptimize(book);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}

BENCHMARK(BM_DecodeOrderBook)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
