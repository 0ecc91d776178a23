#include "command/buy.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "command/buy_every.h"
#include "command/flag.h"
#include "command/ladder.h"
#include "command/options.h"
#include "model/pushover_session.h"
#include "notify/pushover.h"

namespace command {

namespace {

using Hours = std::chrono::duration<std::int64_t, std::ratio<3600>>;

// `text` as a decimal number, required.
net::Result<double> RequiredFloat(std::string_view name) {
  const auto text = RequiredFlag(name);
  if (!text) return net::Fail(text.error());
  return FloatOption(name, *text);
}

// An optional integer; `fallback` when the option is absent or empty.
net::Result<std::int64_t> IntOrDefault(std::string_view name, std::int64_t fallback) {
  const std::string text = GetFlag(name);
  if (text.empty()) return fallback;
  const auto value = IntOption(name, text);
  if (!value) return net::Fail(value.error());
  return *value;
}

// The step width must make price steps: a finite number above 0.
net::Result<double> AggOption() {
  const auto agg = RequiredFloat("agg");
  if (!agg) return agg;
  if (!(std::isfinite(*agg) && *agg > 0)) return net::Fail(Invalid("agg", GetFlag("agg")));
  return agg;
}

// A ladder cannot have a negative number of orders.
net::Result<std::int64_t> TopOption() {
  const auto top = IntOrDefault("top", 4);
  if (top && *top < 0) return net::Fail(Invalid("top", GetFlag("top")));
  return top;
}

net::Result<double> MaxOption() {
  const std::string text = GetFlag("max");
  if (text.empty()) return 0.0;
  return FloatOption("max", text);
}

net::Result<LadderOptions> ReadLadder(model::Exchange& exchange) {
  LadderOptions o;
  auto market = RequiredFlag("market");
  if (!market) return net::Fail(market.error());
  if (auto known = CheckMarket(exchange, *market); !known) return net::Fail(known.error());
  o.market = std::move(*market);
  const auto agg = AggOption();
  if (!agg) return net::Fail(agg.error());
  const auto size = RequiredFloat("size");
  if (!size) return net::Fail(size.error());
  const auto dip = IntOrDefault("dip", 4);
  if (!dip) return net::Fail(dip.error());
  const auto dist = IntOrDefault("dist", 2);
  if (!dist) return net::Fail(dist.error());
  const auto top = TopOption();
  if (!top) return net::Fail(top.error());
  const auto max = MaxOption();
  if (!max) return net::Fail(max.error());
  o.agg = *agg;
  o.size = *size;
  o.dip = *dip;
  o.dist = *dist;
  o.top = *top;
  o.max = *max;
  o.test = CheckFlag("test").second;
  return o;
}

// The period of --repeat, when given: a whole number of hours above 0 whose length in
// nanoseconds fits 64 bits. Checked before the first ladder, so that a mistyped value never
// leaves orders placed behind an error.
net::Result<std::optional<std::chrono::nanoseconds>> RepeatOption() {
  const auto [text, present] = CheckFlag("repeat");
  if (!present) return std::nullopt;
  const auto hours = IntOption("repeat", text);
  if (!hours) return net::Fail(hours.error());
  constexpr auto kMostHours = std::chrono::nanoseconds::max().count() / 3'600'000'000'000;
  if (*hours <= 0 || *hours > kMostHours) return net::Fail(Invalid("repeat", text));
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Hours(*hours));
}

Repetition RepetitionOf(const model::Services& services, const notify::Pushover& api) {
  Repetition repetition;
  repetition.clock = &model::ClockOf(services);
  repetition.out = services.out;
  repetition.send = [&api](std::string_view appKey, std::string_view userKey,
                           std::string_view message, std::string_view title) {
    return notify::PushoverSendMessage(api, appKey, userKey, message, title);
  };
  return repetition;
}

}  // namespace

std::string BuyCommand::Help() const {
  return "Usage: ./dipharvester buy [options]\n\n"
         "The buy command opens new limit buy orders with the specified exchange.\n\n"
         "Options:\n"
         "  --exchange = name\n"
         "  --market   = a valid market pair\n"
         "  --agg      = aggregate to nearest multiple of agg\n"
         "  --size     = amount of cryptocurrency to buy per order\n"
         "  --dip      = percentage that will kick the bot into action (optional, defaults to 4%)\n"
         "  --dist     = distribution/distance between your orders (optional, defaults to 2%)\n"
         "  --top      = number of orders to place in your book (optional, defaults to 4)\n"
         "  --max      = maximum price that you will want to pay for the coins (optional)\n"
         "  --test     = if included, merely reports what it would do (optional, defaults to "
         "false)\n"
         "  --repeat   = if included, repeats this command every X hours (optional, defaults to "
         "false)";
}

std::string BuyCommand::Synopsis() const {
  return "Opens new limit buy orders with the specified exchange.";
}

int BuyCommand::Run(const std::vector<std::string>& /*args*/) {
  auto chosen = ExchangeOption(Meta());
  if (!chosen) return ReturnError(chosen.error());
  model::Exchange& exchange = *chosen->exchange;
  const auto options = ReadLadder(exchange);
  if (!options) return ReturnError(options.error());
  const bool test = options->test;
  // In test mode the ladder runs once and --repeat is ignored.
  net::Result<std::optional<std::chrono::nanoseconds>> period = std::nullopt;
  if (!test) period = RepeatOption();
  if (!period) return ReturnError(period.error());

  const auto client = exchange.GetClient(!test);
  if (!client) return ReturnError(client.error());
  // Outside test mode the Pushover keys are asked for and checked before any order goes out.
  std::unique_ptr<model::PushoverSession> notices;
  if (!test) {
    auto asked = model::PushoverSession::Ask(Services());
    if (!asked) return ReturnError(asked.error());
    notices = std::move(*asked);
  }
  if (auto done = buy(*client, exchange, *options, *Services().out); !done) {
    return ReturnError(done.error());
  }
  if (!period->has_value()) return 0;
  buyEvery(**period, *client, exchange, *options, notices->Keys(),
           RepetitionOf(Services(), notices->Api()));
  return 0;
}

}  // namespace command
