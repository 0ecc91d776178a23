// What a look back at the start reads on CEX.IO, whichever protocol: CEX.IO lists whole orders,
// never their parts, so each closed buy that executed (in full, or in part before its cancel) is
// one fill, known by the order's id as the sell loop's fills are, at its limit price; each open
// sell, and each closed one that executed, is a sell placed for its whole amount at its limit.
#pragma once

#include <functional>
#include <optional>

#include "cexio/order.h"
#include "model/sell/catch_up.h"
#include "net/clock.h"

namespace model {

// When an order was taken and when it last traded, as the protocol writes them; nothing when the
// record does not say.
struct CexIoOrderTimes {
  std::function<std::optional<net::Clock::TimePoint>(const cexio::Order&)> taken;
  std::function<std::optional<net::Clock::TimePoint>(const cexio::Order&)> lastTrade;
};

// The buys of `closed` that last traded at or after `since`, and the sells of `open` and `closed`.
// A sell without a time it was taken stands at its last trade, which is no earlier; one that
// tells neither counts as placed after every fill.
CatchUpHistory CexIoPastOrders(const cexio::Orders& open, const cexio::Orders& closed,
                               net::Clock::TimePoint since, const CexIoOrderTimes& times);

}  // namespace model
