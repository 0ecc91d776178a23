// From a filled buy on the GDAX feed to its sell order: the feed message's text is decoded,
// printed as the user's message, and answered as the sell loop answers it (the order is looked
// up over the kept-alive connection, then the sell is posted on a connection of its own), against
// the tests' GDAX REST stand-in on loopback, plain or with TLS. Each iteration ends when the
// stand-in has answered the sell order, so the figure is an upper bound of the time until the
// request leaves the bot.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "gdax/endpoint.h"
#include "gdax/feed_message.h"
#include "model/gdax/adapter.h"
#include "model/gdax/sell_orders.h"
#include "model/gdax/sell_report.h"
#include "model/gdax/sell_rest.h"
#include "model/sell/poll_report.h"
#include "net/clock.h"
#include "support/fake_gdax_rest.h"
#include "support/test_tls.h"

namespace {

constexpr const char* kSecret = "c2VjcmV0";
constexpr const char* kUser = "5844eceecf7e803e259d0365";

// A done message of the user channel in GDAX's documented shape.
std::string Done(const std::string& order) {
  return R"({"type":"done","time":"2014-11-07T08:19:27.028459Z","product_id":"BTC-EUR",)"
         R"("sequence":10,"price":"6000.00","order_id":")" +
         order + R"(","reason":"filled","side":"buy","remaining_size":"0","user_id":")" + kUser +
         R"(","profile_id":"765d1549-9660-4be2-97d4-fa2d65fa3352"})";
}

class NoNotices final : public model::Notifier {
 public:
  net::Status Send(std::string_view, std::string_view) override { return {}; }
};

// The sell orders go to the log; the log goes nowhere while the benchmark runs.
class QuietLog {
 public:
  QuietLog() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietLog() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;

 private:
  int saved_;
};

void FillToSell(benchmark::State& state, bool tls) {
  const auto& pki = testsupport::TestCertificates();
  testsupport::FakeGdaxRest gdax({kSecret, "KEY", "PASS"},
                                 tls ? std::optional(pki.server) : std::nullopt);
  model::Services services;
  services.clock = &net::SystemClock();
  services.http.caFile = pki.caFile;
  services.endpoints.Set(gdax::kRestEndpoint, gdax.BaseUrl());
  model::ExchangeInfo info;
  info.Name = "GDAX";
  model::Gdax adapter(info, services);
  model::GdaxSellRest rest(adapter, adapter.NewClient(kSecret, "KEY", "PASS", false));
  rest.Warm();

  std::ostringstream out;
  NoNotices notices;
  model::GdaxSellReport report(0, out, notices, false);
  model::GdaxSellOrders orders(rest, report, net::SystemClock(), 1.05, {},
                               std::chrono::seconds(30));
  gdax::GdaxMessageDecoder decoder;
  const QuietLog quiet;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string id = gdax.AddOrder("BTC-EUR", "buy", "6000.00", "0.01");
    gdax.Fill(id);
    const std::string text = Done(id);
    out.str({});
    state.ResumeTiming();

    auto message = decoder.Decode(text);
    if (!message) {
      state.SkipWithError("the message did not decode");
      break;
    }
    report.UserMessage(text, false, message->Title());
    orders.AnswerDone(*message);
  }
  std::int64_t sells = 0;
  for (const auto& order : gdax.Orders()) sells += order.side == "sell" ? 1 : 0;
  if (orders.Owed() != 0 || sells != state.iterations()) {
    state.SkipWithError("not every filled buy got its sell order");
  }
}

// The part before any request: the message decoded and printed.
void BM_GdaxDoneMessageRead(benchmark::State& state) {
  NoNotices notices;
  std::ostringstream out;
  model::GdaxSellReport report(0, out, notices, false);
  gdax::GdaxMessageDecoder decoder;
  const std::string text = Done("d7d1b1b8-4b0a-4a53-9d4c-0e5c8a7b1c2d");
  for (auto _ : state) {
    auto message = decoder.Decode(text);
    if (!message) {
      state.SkipWithError("the message did not decode");
      break;
    }
    report.UserMessage(text, false, message->Title());
    benchmark::DoNotOptimize(message);
    if (out.tellp() > (1 << 20)) out.str({});
  }
}

void BM_GdaxFillToSell(benchmark::State& state) {
  FillToSell(state, false);
}
void BM_GdaxFillToSellTls(benchmark::State& state) {
  FillToSell(state, true);
}

BENCHMARK(BM_GdaxDoneMessageRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GdaxFillToSell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GdaxFillToSellTls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
