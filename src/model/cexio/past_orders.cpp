/*
 * Builds one history from two order lists: closed orders give buys and sells in a single pass,
 * open orders add sells only, and both passes read times through the caller's functions.
 */
#include "model/cexio/past_orders.h"

#include "model/cexio/adapter.h"

namespace model {

namespace {

// Where a sell tells no time, it counts as placed after every fill: left out, the fill it answers
// would be sold a second time.
constexpr net::Clock::TimePoint kUntold = net::Clock::TimePoint::max();

}  // namespace

CatchUpHistory CexIoPastOrders(const cexio::Orders& open, const cexio::Orders& closed,
                               net::Clock::TimePoint since, const CexIoOrderTimes& times) {
  CatchUpHistory past;
  for (const cexio::Order& order : closed) {
    const double executed = cexio::ExecutedAmount(order);
    // Written as a negation so that a NaN amount is skipped too, which `executed <= 0` would let
    // through.
    if (!(executed > 0)) continue;
    const std::optional<net::Clock::TimePoint> traded = times.lastTrade(order);
    const std::string market = encodePair(order.Symbol1, order.Symbol2);
    if (order.Side() == cexio::Side::Buy) {
      // A buy last traded exactly at `since` is kept.
      if (!traded || *traded < since) continue;
      past.buys.push_back(PastBuy{order.Id, order.Id, "", market, executed, order.Price, *traded});
    } else if (order.Side() == cexio::Side::Sell) {
      const std::optional<net::Clock::TimePoint> taken = times.taken(order);
      // `since` does not filter sells, and a sell of 2 cancelled after 0.5 traded enters as 2.
      past.sells.push_back(PastSell{order.Id, market, order.Amount, order.Price, false,
                                    taken.value_or(traded.value_or(kUntold))});
    }
  }
  for (const cexio::Order& order : open) {
    if (order.Side() != cexio::Side::Sell) continue;
    const std::optional<net::Clock::TimePoint> taken = times.taken(order);
    // No last trade is consulted here, unlike for closed sells.
    past.sells.push_back(PastSell{order.Id, encodePair(order.Symbol1, order.Symbol2), order.Amount,
                                  order.Price, false, taken.value_or(kUntold)});
  }
  return past;
}

}  // namespace model
