// The replies of the GDAX stand-in that differ under today's Coinbase Exchange: a product lists
// its steps padded to eight places and its least order value ("min_market_funds") instead of the
// size limits, which were dropped in 2022; an order carries its "profile_id" and the
// "client_oid" it was placed with; a fill names the user and the profile, and its market type.
#pragma once

#include <string>

#include "sim/venue.h"

namespace sim {

// One entry of GET /products.
std::string GdaxCurrentProductJson(const MarketTerms& market);

// An order as GET /orders, GET /orders/<id> and GET /orders/client:<oid> show it (`placed`: the
// reply of POST /orders); "client_oid" only when `clientOid` is not empty.
std::string GdaxCurrentOrderJson(const Order& order, const MarketTerms& market, bool placed,
                                 const std::string& clientOid, const std::string& profileId);

// One fill of GET /fills.
std::string GdaxCurrentFillJson(const Fill& fill, const MarketTerms& market,
                                const std::string& userId, const std::string& profileId);

}  // namespace sim
