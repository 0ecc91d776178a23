#include "command/book.h"

#include <cmath>

#include "command/book_view.h"
#include "command/flag.h"
#include "command/options.h"

namespace command {

namespace {

struct BookOptions {
  std::string market;
  model::BookSide side = model::BookSide::Bids;
  double agg = 0;
};

// The step width: a decimal number above 0 (a width of 0 or less, or an infinite or NaN one,
// makes no price steps, so it is refused like text that is no number).
net::Result<double> AggOption() {
  const auto text = RequiredFlag("agg");
  if (!text) return net::Fail(text.error());
  const auto agg = FloatOption("agg value", *text);
  if (!agg) return agg;
  if (!(std::isfinite(*agg) && *agg > 0)) return net::Fail(Invalid("agg value", *text));
  return agg;
}

net::Result<BookOptions> ReadOptions(model::Exchange& exchange) {
  BookOptions options;
  auto market = RequiredFlag("market");
  if (!market) return net::Fail(market.error());
  if (auto known = CheckMarket(exchange, *market); !known) return net::Fail(known.error());
  options.market = std::move(*market);
  // Case-sensitive on purpose: ASKS shows the bids.
  if (GetFlag("side") == "asks") options.side = model::BookSide::Asks;
  const auto agg = AggOption();
  if (!agg) return net::Fail(agg.error());
  options.agg = *agg;
  return options;
}

}  // namespace

std::string BookCommand::Help() const {
  return "Usage: ./dipharvester book [options]\n\n"
         "The book command returns a list of open orders for a market.\n\n"
         "Options:\n"
         "  --exchange = name\n"
         "  --market   = a valid market pair\n"
         "  --side     = [bids|asks]\n"
         "  --agg      = aggregate to nearest multiple of agg";
}

std::string BookCommand::Synopsis() const {
  return "Get a list of open orders for a market.";
}

int BookCommand::Run(const std::vector<std::string>& /*args*/) {
  auto chosen = ExchangeOption(Meta());
  if (!chosen) return ReturnError(chosen.error());
  model::Exchange& exchange = *chosen->exchange;
  const auto options = ReadOptions(exchange);
  if (!options) return ReturnError(options.error());
  const auto client = exchange.GetClient(false);
  if (!client) return ReturnError(client.error());
  auto book = exchange.GetBook(*client, options->market, options->side, options->agg);
  if (!book) return ReturnError(book.error());
  RoundPrices(exchange, *client, options->market, *book);
  SortBySize(*book);
  if (auto written = WriteBook(*Services().out, *book, true); !written) {
    return ReturnError(written.error());
  }
  return 0;
}

}  // namespace command
