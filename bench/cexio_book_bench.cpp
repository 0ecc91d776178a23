// Reading a deep CEX.IO order book reply (10^5 entries a side): the error-reply check and the
// decoding into numbers, as OrderBook runs them on every reply.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "cexio/book.h"
#include "cexio/reply.h"

namespace {

// A reply of CEX.IO's documented shape with `n` bids and `n` asks.
std::string BookReply(std::size_t n) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> size(0.001, 5);
  std::string body = R"({"timestamp": 1513173506, )";
  char entry[64];
  for (const char* side : {"bids", "asks"}) {
    const bool bids = side == std::string("bids");
    body += std::string(bids ? "" : ", ") + "\"" + side + "\": [";
    for (std::size_t i = 0; i < n; ++i) {
      const double price =
          bids ? 7000.0 - 0.1 * static_cast<double>(i) : 7000.1 + 0.1 * static_cast<double>(i);
      std::snprintf(entry, sizeof entry, "%s[%.1f, %.8f]", i == 0 ? "" : ", ", price, size(random));
      body += entry;
    }
    body += "]";
  }
  return body + R"(, "pair": "BTC:USD", "id": 158217212, "sell_total": "1299.73578729",)"
                R"( "buy_total": "10006393.37"})";
}

void BM_DecodeCexIoOrderBook(benchmark::State& state) {
  const std::string body = BookReply(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto checked = cexio::CheckReply(body);
    auto book = cexio::DecodeOrderBook(body);
    benchmark::DoNotOptimize(checked);
    benchmark::DoNotOptimize(book);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}

BENCHMARK(BM_DecodeCexIoOrderBook)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
