// Reading a full GDAX level-3 order book reply (10^5 orders a side, one entry per order with its
// id): the whole book into records, and one side into numbers as the book command reads it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "gdax/book.h"

namespace {

// A reply of GDAX's documented level-3 shape with `n` bids and `n` asks.
std::string BookReply(std::size_t n) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> size(0.001, 5);
  std::string body = R"({"sequence": 3428591746, )";
  char entry[128];
  for (const char* side : {"bids", "asks"}) {
    const bool bids = side == std::string("bids");
    body += std::string(bids ? "" : ", ") + "\"" + side + "\": [";
    for (std::size_t i = 0; i < n; ++i) {
      const double price =
          bids ? 7000.0 - 0.01 * static_cast<double>(i) : 7000.01 + 0.01 * static_cast<double>(i);
      std::snprintf(entry, sizeof entry,
                    "%s[\"%.2f\", \"%.8f\", \"3b0f1225-7f84-490b-a29f-%012zx\"]",
                    i == 0 ? "" : ", ", price, size(random), i);
      body += entry;
    }
    body += "]";
  }
  return body + "}";
}

void BM_DecodeGdaxBook(benchmark::State& state) {
  const std::string body = BookReply(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto book = gdax::DecodeBook(body);
    benchmark::DoNotOptimize(book);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}

BENCHMARK(BM_DecodeGdaxBook)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DecodeGdaxBookSide(benchmark::State& state) {
  const std::string body = BookReply(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto bids = gdax::DecodeBookSide(body, gdax::GdaxBookSide::Bids);
    benchmark::DoNotOptimize(bids);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_DecodeGdaxBookSide)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
