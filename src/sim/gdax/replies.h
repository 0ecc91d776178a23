// GDAX's records as the exchange writes them in its replies: products, ticker, statistics, book,
// orders, fills and accounts, each a compact JSON text in the shape of GDAX's documented
// examples, numbers inside strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/json_writer.h"
#include "sim/venue.h"

namespace sim {

// The largest order size of a product, in its base currency.
double GdaxMaxSize(const MarketTerms& market);

// One entry of GET /products.
std::string GdaxProductJson(const MarketTerms& market);

// GET /products/<id>/ticker; `tradeId` is the last trade's id.
std::string GdaxTickerJson(const Ticker& ticker, const MarketTerms& market, std::int64_t tradeId);

// GET /products/<id>/stats.
std::string GdaxStatsJson(const Ticker& ticker, const MarketTerms& market);

// GET /products/<id>/book?level=<level>: level 1 the best bid and ask, level 2 the levels with
// their order counts, level 3 one entry per order with its id.
std::string GdaxBookJson(std::int64_t sequence, const std::vector<Level>& bids,
                         const std::vector<Level>& asks, const MarketTerms& market, int level);

// An order as GET /orders and GET /orders/<id> show it; `placed` gives the reply of POST /orders,
// whose status is "pending".
std::string GdaxOrderJson(const Order& order, const MarketTerms& market, bool placed = false);

// One fill of GET /fills.
std::string GdaxFillJson(const Fill& fill, const MarketTerms& market);

// The members of GdaxOrderJson and GdaxFillJson, into an object `writer` has open, for the
// replies of today's protocol to add theirs to.
void GdaxWriteOrder(net::json::Writer& writer, const Order& order, const MarketTerms& market,
                    bool placed);
void GdaxWriteFill(net::json::Writer& writer, const Fill& fill, const MarketTerms& market);

// One account of GET /accounts.
std::string GdaxAccountJson(const std::string& currency, const Balance& balance,
                            const std::string& profileId);

}  // namespace sim
