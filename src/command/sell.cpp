#include "command/sell.h"

#include <cstdint>

#include "command/flag.h"
#include "command/options.h"
#include "model/market.h"

namespace command {

namespace {

struct SellOptions {
  double multiplier = 1.05;
  model::Markets hold;
  std::int64_t level = 2;
  bool sandbox = false;
  model::CatchUp catchUp;
};

// Every comma separates two names; blanks stay part of a name, so "A, B" names " B".
model::Markets SplitAtCommas(const std::string& text) {
  model::Markets names;
  std::string::size_type from = 0;
  while (true) {
    const auto comma = text.find(',', from);
    names.push_back(text.substr(from, comma - from));
    if (comma == std::string::npos) return names;
    from = comma + 1;
  }
}

net::Result<model::Markets> HoldOption(model::Exchange& exchange) {
  const std::string text = GetFlag("hold");
  if (text.empty()) return model::Markets{};
  model::Markets hold = SplitAtCommas(text);
  for (const std::string& market : hold) {
    if (auto known = CheckMarket(exchange, market); !known) return net::Fail(known.error());
  }
  return hold;
}

net::Result<SellOptions> ReadOptions(model::Exchange& exchange) {
  SellOptions o;
  if (const std::string text = GetFlag("price"); !text.empty()) {
    const auto price = FloatOption("price", text);
    if (!price) return net::Fail(price.error());
    o.multiplier = *price;
  }
  auto hold = HoldOption(exchange);
  if (!hold) return net::Fail(hold.error());
  o.hold = std::move(*hold);
  // Any level is taken; levels outside 0 to 3 send errors and fills only.
  if (const std::string text = GetFlag("notify"); !text.empty()) {
    const auto level = IntOption("notify", text);
    if (!level) return net::Fail(level.error());
    o.level = *level;
  }
  o.sandbox = GetFlag("sandbox") == "Y";
  if (const std::string text = GetFlag("catch-up"); !text.empty()) {
    const auto window = model::ParseCatchUpWindow(text);
    if (!window) return net::Fail(window.error());
    o.catchUp.window = *window;
  }
  // As with buy, the option's presence asks for a test, whatever its value.
  o.catchUp.test = CheckFlag("test").second;
  if (o.catchUp.test && !o.catchUp.window) {
    return net::Fail("test needs catch-up: only a look back can be tried without selling");
  }
  return o;
}

}  // namespace

std::string SellCommand::Help() const {
  return "Usage: ./dipharvester sell [options]\n\n"
         "The sell command listens for limit buy orders to get filled, and then opens new limit "
         "sell orders for them.\n\n"
         "Options:\n"
         "  --exchange = [name]\n"
         "  --sandbox  = [Y|N]\n"
         "  --notify   = [0|1|2|3] (see below)\n"
         "  --price    = multiplier, for example: 1.05 (aka 5 percent, optional)\n"
         "  --hold     = name of the market not to sell, for example: BTC-EUR (optional)\n"
         "  --catch-up = how far back to look for buys filled while no sell loop ran, for\n"
         "               example: 90m, 24h or 7d (optional)\n"
         "  --test     = with --catch-up, only prints what the look back finds (optional)\n\n"
         "Catch-up:\n"
         "  At the start, each buy fill of the window is answered unless a sell order of\n"
         "  the same market, at the buy price times the multiplier and for what the loop\n"
         "  sells of it (the held share on a --hold market), open or executed, was placed\n"
         "  after it; each such sell answers one fill, or the fills it sold together. A\n"
         "  sell placed by hand at another price or amount is not recognised.\n\n"
         "Notify:\n"
         "  0 = nothing, ever\n"
         "  1 = errors only\n"
         "  2 = errors + filled orders (default)\n"
         "  3 = everything (including opened and cancelled orders)";
}

std::string SellCommand::Synopsis() const {
  return "Opens new sell orders with the specified exchange.";
}

int SellCommand::Run(const std::vector<std::string>& /*args*/) {
  auto chosen = ExchangeOption(Meta());
  if (!chosen) return ReturnError(chosen.error());
  model::Exchange& exchange = *chosen->exchange;
  const auto options = ReadOptions(exchange);
  if (!options) return ReturnError(options.error());
  auto done = exchange.Sell(options->multiplier, options->hold, options->level, options->sandbox,
                            options->catchUp);
  if (!done) return ReturnError(done.error());
  return 0;
}

}  // namespace command
