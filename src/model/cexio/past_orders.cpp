#include "model/cexio/past_orders.h"

#include "model/cexio/adapter.h"

namespace model {

CatchUpHistory CexIoPastOrders(const cexio::Orders& open, const cexio::Orders& closed,
                               net::Clock::TimePoint since, const CexIoOrderTimes& times) {
  CatchUpHistory past;
  for (const cexio::Order& order : closed) {
    const double executed = cexio::ExecutedAmount(order);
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
