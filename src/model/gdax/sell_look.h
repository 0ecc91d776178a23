// GDAX's look back at the sell loop's start (`sell --catch-up`, model/sell/catch_up.h): the
// user's buy fills since the window's start and the sell orders placed since then, read over
// REST before the feed is followed.
//
// GDAX lists fills per product (today's exchange requires one), so the look reads the fills of
// the products the loop follows and of every buy order of the user placed in the window. Each
// buy fill is one record with its trade id and time ("created_at"), at the limit price of its
// buy order (a market order's: what its fills cost over what they bought), which the loop sells
// from: the order is taken from the listing of the user's orders where it is there, else looked
// up. The sells are the user's sell orders of every status listed since the window's start, open
// or filled at least in part, placed at their "created_at". The listings are newest first and
// paged back until an item older than the window's start.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/gdax/sell_rest.h"
#include "model/sell/catch_up.h"
#include "net/clock.h"
#include "net/result.h"

namespace model {

struct GdaxHistory {
  CatchUpHistory history;
  // The buy orders of the fills read that were still open: they may fill further, and their
  // done message is still to come.
  std::set<std::string> openBuys;
};

// Reads the history since `since` over `rest`: the fills of `products` and of the products of the
// buy orders listed; fails with the first failed read (a product whose fills GDAX refuses to
// list is left out, and logged through `log`).
net::Result<GdaxHistory> ReadGdaxHistory(GdaxSellRest& rest, std::vector<std::string> products,
                                         net::Clock::TimePoint since,
                                         const std::function<void(const std::string&)>& log);

}  // namespace model
