// The replies of the Bitstamp stand-in that differ under today's protocol: an order carries
// "market" beside the deprecated "currency_pair" (the latter on the all-pairs list only), open
// orders say what they were placed for ("amount_at_create"), and a cancel reply gives its amounts
// as strings.
#pragma once

#include <string>

#include "sim/bitstamp/markets.h"
#include "sim/venue.h"

namespace sim {

// An order as placed (`listed` false) or as one of the open orders, with "currency_pair" when
// `withCurrencyPair`.
std::string BitstampCurrentOrderJson(const Order& order, const BitstampMarket& market, bool listed,
                                     bool withCurrencyPair);
// The reply to a cancelled order: {"id": 1, "amount": "0.5", "price": "7000.00", "type": 0,
// "market": "BTC/EUR"}.
std::string BitstampCurrentCancelJson(const Order& order, const BitstampMarket& market);

}  // namespace sim
