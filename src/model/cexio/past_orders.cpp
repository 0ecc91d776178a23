#include "model/cexio/past_orders.h"

#include "model/cexio/adapter.h"
#include "pricing/decimal.h"

namespace model {

namespace {

// What a closed order executed: all of it when it was executed in full, its amount less what
// remained when it was cancelled after a part; nothing when that is not told.
double ExecutedOf(const cexio::Order& order) {
  if (order.Status == "d") return order.Amount;
  if (order.Status != "cd" || !order.Remains) return 0;
  const pricing::Decimal executed =
      pricing::Decimal(order.Amount) - pricing::Decimal(*order.Remains);
  return executed.IsPositive() ? executed.ToDouble() : 0;
}

}  // namespace

CatchUpHistory CexIoPastOrders(const cexio::Orders& open, const cexio::Orders& closed,
                               net::Clock::TimePoint since, const CexIoOrderTimes& times) {
  CatchUpHistory past;
  for (const cexio::Order& order : closed) {
    const double executed = ExecutedOf(order);
    if (!(executed > 0)) continue;
    const std::optional<net::Clock::TimePoint> traded = times.lastTrade(order);
    const std::string market = encodePair(order.Symbol1, order.Symbol2);
    if (order.Side() == cexio::Side::Buy) {
      if (!traded || *traded < since) continue;
      past.buys.push_back(PastBuy{order.Id, order.Id, "", market, executed, order.Price, *traded});
    } else if (order.Side() == cexio::Side::Sell) {
      const std::optional<net::Clock::TimePoint> taken = times.taken(order);
      if (!taken && !traded) continue;
      past.sells.push_back(
          PastSell{order.Id, market, order.Amount, order.Price, false, taken ? *taken : *traded});
    }
  }
  for (const cexio::Order& order : open) {
    if (order.Side() != cexio::Side::Sell) continue;
    const std::optional<net::Clock::TimePoint> taken = times.taken(order);
    if (!taken) continue;
    past.sells.push_back(PastSell{order.Id, encodePair(order.Symbol1, order.Symbol2), order.Amount,
                                  order.Price, false, *taken});
  }
  return past;
}

}  // namespace model
