// The replies of the Bitstamp stand-in in the shapes of Bitstamp's documented examples: orders,
// transactions, the ticker, the book, balances, order status, and the error replies
// ({"status": "error", "reason": ...}). Numbers go inside strings with the decimals Bitstamp shows
// them with. Order and trade ids are Bitstamp's plain numbers: the venue's own, so that the bot's
// output, the event lines and the control server's state name an order alike.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bitstamp/markets.h"
#include "sim/venue.h"

namespace sim {

// {"status": "error", "reason": <reasonJson>} and, when `code` is given, "code": <code>.
std::string BitstampErrorJson(std::string_view reasonJson, std::string_view code = {});
// A form error as Bitstamp words it: {"<field>": ["<message>"]}; "__all__" for the whole form.
std::string BitstampFieldReason(std::string_view field, std::string_view message);

// `number` with exactly `decimals` decimals: "7000.00"; never "-0.00".
std::string FixedText(double number, int decimals);
// "2017-12-01 15:00:00" in UTC; with `micro`, "2017-12-01 15:00:00.322000".
std::string BitstampTime(Time time, bool micro = false);

// The venue's ids as Bitstamp shows them, and back: nothing for a text that is no order id.
std::uint64_t BitstampOrderId(std::uint64_t venueId);
std::optional<std::uint64_t> VenueOrderId(std::string_view bitstampId);
std::uint64_t BitstampTradeId(std::uint64_t venueFillId);

// An order as placed and as listed among the open orders: what is left of it as its "amount".
std::string BitstampOrderJson(const Order& order, const BitstampMarket& market);
// The reply to a cancelled order: {"id": 1, "amount": 0.5, "price": 7000.0, "type": 0}.
std::string BitstampCancelJson(const Order& order, const BitstampMarket& market);
// One trade of the user's history: the base amount under "btc", the quote amount (negative for a
// buy) under "eur", the price under "btc_eur", the fee in the quote currency.
std::string BitstampTransactionJson(const Fill& fill, const BitstampMarket& market);
// The order's status with its trades, as /order_status/ tells it.
std::string BitstampOrderStatusJson(const Order& order, const std::vector<Fill>& fills,
                                    const BitstampMarket& market);

std::string BitstampTickerJson(const Ticker& ticker, const BitstampMarket& market);
std::string BitstampBookJson(const std::vector<Level>& bids, const std::vector<Level>& asks,
                             const BitstampMarket& market, Time now);
// "<cur>_available", "<cur>_balance", "<cur>_reserved" for each currency and "<pair>_fee" for
// each market of `markets`.
std::string BitstampBalanceJson(const std::map<std::string, Balance>& balances,
                                const std::vector<const BitstampMarket*>& markets, double feeRate);

}  // namespace sim
