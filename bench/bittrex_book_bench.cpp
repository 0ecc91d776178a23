// Reading a deep Bittrex order book reply (up to 10^5 entries of one side): by the full decoder
// (the envelope and the records), and by the streaming reader that GetOrderBook runs on every
// reply as it arrives.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "bittrex/book_reader.h"
#include "bittrex/envelope.h"
#include "bittrex/records.h"

namespace {

// A reply of Bittrex's documented shape with `n` entries of the buy side.
std::string BookReply(std::size_t n) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> size(0.001, 5);
  std::string body = R"({"success": true, "message": "", "result": [)";
  char entry[96];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(entry, sizeof entry, R"(%s{"Quantity": %.8f, "Rate": %.8f})", i == 0 ? "" : ", ",
                  size(random), 0.05 - 0.00000001 * static_cast<double>(i));
    body += entry;
  }
  return body + "]}";
}

void BM_DecodeOrderBook(benchmark::State& state) {
  net::HttpResponse response{200, {}, BookReply(static_cast<std::size_t>(state.range(0)))};
  for (auto _ : state) {
    auto book =
        bittrex::DecodeReply<std::vector<bittrex::BittrexBookEntry>>(response, bittrex::ReadBook);
    benchmark::DoNotOptimize(book);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(response.body.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_DecodeOrderBook)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StreamOrderBook(benchmark::State& state) {
  net::HttpResponse response{200, {}, BookReply(static_cast<std::size_t>(state.range(0)))};
  for (auto _ : state) {
    auto book = bittrex::DecodeBookReply(response);
    benchmark::DoNotOptimize(book);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(response.body.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_StreamOrderBook)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
