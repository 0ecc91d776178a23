// What the owed-sell engine needs of one exchange: placing a sell order, the market's price
// precision and base currency, and, for a loop that does not watch the user's orders from pass to
// pass, a look at the sell orders made since a time.
#pragma once

#include <string>
#include <vector>

#include "model/currency.h"
#include "model/sell/sell_order.h"
#include "net/clock.h"
#include "net/result.h"

namespace model {

class SellDesk {
 public:
  virtual ~SellDesk() = default;

  // Places `sell` with one request and returns the new order. An error with `refused` set means
  // the exchange answered and did not place it; any other error leaves the outcome unknown.
  virtual net::Result<PlacedSell> PlaceSell(const SellOrder& sell) = 0;
  // Decimal places of the market's prices.
  virtual int Precision(const std::string& market) = 0;
  // The market's base currency; None when it cannot be told.
  virtual Currency BaseCurrency(const std::string& market) = 0;
  // The smallest sell order the market takes, as far as the exchange tells; none by default.
  virtual SellMinimum Minimum(const std::string& market) {
    static_cast<void>(market);
    return {};
  }

  // Whether the engine itself asks for a look at the exchange (SellsSince) before it tries again
  // an order whose outcome is unknown. Otherwise the loop shows the engine the orders it sees
  // (OwedSells::SeeOpened, OwedSells::SeeExecuted) at every pass.
  virtual bool LooksOnRequest() const { return false; }
  // The user's sell orders of `market` made at `since` or later (GDAX's time), each listed with
  // its whole size; only asked for where LooksOnRequest().
  virtual net::Result<std::vector<SeenSell>> SellsSince(const std::string& market,
                                                        net::Clock::TimePoint since) {
    static_cast<void>(market);
    static_cast<void>(since);
    return net::Fail("sells: this exchange is not looked at on request");
  }
};

}  // namespace model
