// CEX.IO's replies, written in the shapes of its documented examples: numbers mostly inside
// strings (prices as given, amounts with 8 decimals, fiat totals with 2), times as milliseconds
// or ISO 8601 texts, error replies as {"error": "<reason>"} with status 200.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/cexio/markets.h"
#include "sim/venue.h"

namespace sim::cexio {

// {"error":"<text>"}.
std::string ErrorReply(std::string_view text);

// The shortest plain decimal text (no exponent) that reads back as `value`: "7000", "0.055".
std::string Shortest(double value);
// `value` rounded to `decimals` places, without trailing zeros: "17420", "0.0551".
std::string Trimmed(double value, int decimals);
// Milliseconds since 1970 in decimal digits.
std::string Millis(Time time);

// The currency limits of `pairs`, in their order.
std::string LimitsReply(const std::vector<PairLimits>& pairs);

// The ticker of a pair.
std::string TickerReply(const Ticker& ticker, int priceDecimals);

// The order book of a pair: bids and asks as [price, amount] pairs of plain numbers, "pair"
// "BTC:USD", the snapshot's increasing `id`, and the totals (asks in symbol1, bids in symbol2).
std::string BookReply(const MarketTerms& terms, const std::vector<Level>& bids,
                      const std::vector<Level>& asks, std::uint64_t id, Time time);

// An order as place_order answers it: {"complete": ..., "id": ..., "time": <ms number>,
// "pending": ..., "amount": ..., "type": ..., "price": ...}; it names no pair.
std::string PlacedReply(const std::string& id, const Order& order);

// An open order as open_orders lists it, with its pair's symbols.
std::string OpenOrderJson(const std::string& id, const Order& order, const MarketTerms& terms);

// A closed order as archived_orders lists it: status "d" (executed), "c" (cancelled before any
// fill) or "cd" (cancelled after a part was executed), with the totals and fees of its
// executed part and its last fill (`fills` holds the order's fills, any order).
std::string ArchivedOrderJson(const std::string& id, const Order& order, const MarketTerms& terms,
                              const std::vector<Fill>& fills, double feeRate);

// The JSON list of already written items.
std::string List(const std::vector<std::string>& items);

// The balance reply: "timestamp", "username", then per currency {"available", "orders"}.
std::string BalanceReply(const std::vector<std::pair<std::string, Balance>>& balances,
                         std::string_view userName, Time now);

}  // namespace sim::cexio
