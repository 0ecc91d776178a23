// What the GDAX sell loop follows on the feed: the products on which the user can have buys, and
// the user's orders that it knows of.
//
// The feed sends the messages of the products a subscription names, and no others: a buy on a
// product left out would fill unseen. So the loop follows every product of the user's open buy
// orders and of the hold list, looks at the open orders again now and then (Look), and subscribes
// to each product that a look finds new. Only when it knows of none does it name the feed's five
// products of old.
//
// The ids of the user's open orders, as the last look listed them, tell the loop which messages
// are the user's whatever user id they carry; they are replaced at every look, so they never
// outgrow what GDAX still shows.
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/result.h"
#include "model/gdax/sell_rest.h"
#include "model/market.h"
#include "net/clock.h"

namespace model {

class GdaxFollowed {
 public:
  // `rest` and `clock` must outlive this; `period` is how often the open orders are looked at.
  GdaxFollowed(GdaxSellRest& rest, net::Clock& clock, const Markets& hold,
               std::chrono::milliseconds period);

  // Looks at the user's open orders and returns the products of their buys that were not
  // followed yet (now followed). A failed look changes nothing; it is made again once due.
  net::Result<std::vector<std::string>> Look();
  // Whether the period has passed since the last look, made or failed.
  bool Due() const;
  // The products a subscription names: every product followed, in order; the feed's default
  // five while none is known.
  std::vector<std::string> Products() const;
  // Whether the last look listed `orderId` among the user's open orders.
  bool KnowsOrder(const std::string& orderId) const { return orders_.contains(orderId); }

 private:
  GdaxSellRest& rest_;
  net::Clock& clock_;
  std::chrono::milliseconds period_;
  std::set<std::string> products_;
  std::set<std::string> orders_;
  std::optional<net::Clock::TimePoint> looked_;
};

}  // namespace model
