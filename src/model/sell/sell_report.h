// How the owed-sell engine tells the user what becomes of the sell orders: each sell loop's
// reporter says it in that loop's own words.
#pragma once

#include <string>

#include "model/sell/sell_order.h"
#include "net/result.h"

namespace model {

class SellReport {
 public:
  virtual ~SellReport() = default;

  // The error's text in the log and, as far as the notification level allows, as a notice.
  virtual void Error(const net::Error& error) = 0;
  // The error's text in the log only, for an error the user was told of recently.
  virtual void LogError(const net::Error& error) = 0;
  // The exchange answers again after failures it was told of: in the log and, as far as the
  // level allows errors, as a notice.
  virtual void Resumed(const std::string& text) { Error(net::Error{text}); }
  // A new sell order is about to be sent for the first time.
  virtual void NewSell(const SellOrder& sell) { static_cast<void>(sell); }
  // Its first request has gone out, whether or not it placed the order.
  virtual void NewSellSent(const SellOrder& sell) { static_cast<void>(sell); }
  // An owed order whose outcome was unknown stands on the exchange as order `orderId`, so it is
  // not placed again.
  virtual void FoundStanding(const SellOrder& sell, const std::string& orderId) = 0;
  // The loop ends while `sell` is still owed: for the user to place by hand.
  virtual void StillOwed(const SellOrder& sell) = 0;
};

}  // namespace model
