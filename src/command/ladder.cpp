// The ladder's steps run in a fixed order, each one reading only what it needs, so that an
// error of the exchange ends the call before anything later is asked: book, ticker, 24-hour
// high, open and executed orders (outside test mode), markets, and finally Buy.
#include "command/ladder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "command/book_view.h"
#include "model/market.h"
#include "model/stop.h"
#include "pricing/pricing.h"

namespace command {

namespace {

// The profit that the sell loops aim at by default; a closed buy whose sell order at this
// multiple still stands open is not yet sold.
constexpr double kSellMultiplier = 1.05;

// `x` with `decimals` digits after the point, as printf's %.*f writes it.
std::string Fixed(double x, int decimals) {
  char text[400];  // room for the 309 digits of the largest double
  const int length = std::snprintf(text, sizeof text, "%.*f", decimals, x);
  const auto written = static_cast<std::size_t>(std::max(length, 0));
  return std::string(text, std::min(written, sizeof text - 1));
}

template <class Pred>
void Drop(model::Book& book, Pred pred) {
  book.erase(std::remove_if(book.begin(), book.end(), pred), book.end());
}

void DropAbove(model::Book& book, double limit) {
  Drop(book, [limit](const model::BookEntry& e) { return e.Price > limit; });
}

// The walls of the bid side, prices rounded to the market's precision, that stand at or below
// the last price, not more than 30 % under it, at least `dip` % under the 24-hour high and not
// above `max`.
net::Result<model::Book> PriceWalls(const model::Client& client, model::Exchange& exchange,
                                    const LadderOptions& o) {
  auto book = exchange.GetBook(client, o.market, model::BookSide::Bids, o.agg);
  if (!book) return book;
  RoundPrices(exchange, client, o.market, *book);
  const auto ticker = exchange.GetTicker(o.market);
  if (!ticker) return net::Fail(ticker.error());
  const double t = *ticker;
  DropAbove(*book, t);
  Drop(*book, [floor = t - 0.3 * t](const model::BookEntry& e) { return e.Price < floor; });
  const auto high = exchange.Get24hHigh(o.market);
  if (!high) return net::Fail(high.error());
  const double h = *high;
  DropAbove(*book, h - (static_cast<double>(o.dip) / 100) * h);
  if (o.max > 0) DropAbove(*book, o.max);
  return book;
}

// Counts the open sell orders, and drops the walls within 2 % of every executed buy whose sell
// order (at 5 % profit) still stands open. Returns the count.
net::Result<int> WeighOpenPositions(const model::Client& client, model::Exchange& exchange,
                                    const std::string& market, model::Book& book) {
  const auto opened = exchange.GetOpened(client, market);
  if (!opened) return net::Fail(opened.error());
  const auto openSells = std::count_if(opened->begin(), opened->end(), [](const model::Order& o) {
    return o.Side == model::OrderSide::Sell;
  });
  const auto closed = exchange.GetClosed(client, market);
  if (!closed) return net::Fail(closed.error());
  for (const model::Order& order : *closed) {
    if (order.Side != model::OrderSide::Buy) continue;
    const double target =
        pricing::Multiply(order.Price, kSellMultiplier, exchange.GetPrec(client, market));
    if (opened->IndexByPrice(model::OrderSide::Sell, market, target) < 0) continue;
    const double p = order.Price;
    Drop(book, [floor = p - 0.02 * p](const model::BookEntry& e) { return e.Price >= floor; });
  }
  return static_cast<int>(openSells);
}

// Every two of the first min(walls, top) walls lie at least `dist` % apart.
net::Status CheckDistance(const model::Book& book, const LadderOptions& o) {
  if (o.dist <= 0) return {};
  const double wanted = std::min(static_cast<double>(book.size()), static_cast<double>(o.top));
  const auto n = static_cast<std::size_t>(std::max(wanted, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const double lo = std::min(book[i].Price, book[j].Price);
      const double hi = std::max(book[i].Price, book[j].Price);
      const double pct = (hi - lo) / lo * 100;
      if (static_cast<double>(o.dist) > pct) {
        return net::Fail("Distance between your " + o.market + " orders is " + Fixed(pct, 2) +
                         " percent (too low, less than " + std::to_string(o.dist) +
                         " percent). Please update your aggregation.");
      }
    }
  }
  return {};
}

// The order size is at least the least size of the market's base currency.
net::Status CheckSize(model::Exchange& exchange, const LadderOptions& o) {
  double least = 0;
  switch (model::GetCurrency(exchange.GetMarkets(), o.market)) {
    case model::Currency::BTC:
      least = 0.02;
      break;
    case model::Currency::ETH:
      least = 0.1;
      break;
    default:
      break;
  }
  if (least > o.size) {
    return net::Fail("Cannot buy " + o.market + ". Size is too low. You must buy at least " +
                     Fixed(least, 6) + " units.");
  }
  return {};
}

// The ladder from the walls that passed the filters: sorted by size, at least two of them, far
// enough apart, as many as the open sell orders leave room for (at most `top`), each of a size
// the market takes.
net::Result<model::Book> Ladder(model::Exchange& exchange, model::Book walls, int openSells,
                                const LadderOptions& o) {
  SortBySize(walls);
  if (walls.size() < 2) {
    return net::Fail("Not enough buy walls. Please update your " + o.market + " aggregation.");
  }
  if (auto apart = CheckDistance(walls, o); !apart) return net::Fail(apart.error());
  // A negative wish counts as none; the option parser keeps `top` within 32 bits anyway.
  const auto wish = static_cast<int>(std::clamp<std::int64_t>(o.top, 0, INT32_MAX));
  const int top = model::CanOpenBuy(openSells, wish);
  if (top <= 0) {
    return net::Fail("Cannot buy " + o.market + ". You have opened too many SELL orders.");
  }
  if (auto sized = CheckSize(exchange, o); !sized) return net::Fail(sized.error());
  if (walls.size() > static_cast<std::size_t>(top)) walls.resize(static_cast<std::size_t>(top));
  return walls;
}

}  // namespace

net::Status buy(const model::Client& client, model::Exchange& exchange,
                const LadderOptions& options, std::ostream& out) {
  auto walls = PriceWalls(client, exchange, options);
  if (!walls) return net::Fail(walls.error());
  int openSells = 0;
  if (!options.test) {
    const auto counted = WeighOpenPositions(client, exchange, options.market, *walls);
    if (!counted) return net::Fail(counted.error());
    openSells = *counted;
  }
  auto ladder = Ladder(exchange, std::move(*walls), openSells, options);
  if (!ladder) return net::Fail(ladder.error());
  if (!options.test) {
    if (auto placed = exchange.Buy(client, options.market, *ladder, options.size); !placed) {
      return net::Fail(placed.error().message + ". Market: " + options.market);
    }
  }
  const auto text = EncodeBook(*ladder, false);
  if (!text) return net::Fail(text.error());
  PrintLine(out, *text);
  return {};
}

}  // namespace command
