// What the CEX.IO adapter asks of a CEX.IO wire client, whichever generation of the protocol it
// speaks (make_api.h makes the one chosen). Records are the client's own (limits.h, order.h,
// ticker.h, book.h), filled from either generation's replies. Order requests (the placing and the
// cancel) are sent at most once: a lost reply is an error whose outcome is unknown, never a
// refusal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cexio/book.h"
#include "cexio/limits.h"
#include "cexio/order.h"
#include "cexio/ticker.h"
#include "net/result.h"

namespace cexio {

class Api {
 public:
  virtual ~Api() = default;

  // Every pair that CEX.IO trades, with its order limits, in CEX.IO's order.
  virtual net::Result<std::vector<Pair>> CurrencyLimits() = 0;
  // One side of the pair's order book; the other side is not read.
  virtual net::Result<std::vector<BookEntry>> OrderBookSide(const std::string& symbol1,
                                                            const std::string& symbol2,
                                                            BookSide side) = 0;
  // The pair's ticker.
  virtual net::Result<cexio::Ticker> Ticker(const std::string& symbol1,
                                            const std::string& symbol2) = 0;
  // Places a limit order; returns the order as the exchange recorded it.
  virtual net::Result<Order> PlaceOrder(const std::string& symbol1, const std::string& symbol2,
                                        Side side, double amount, double price) = 0;
  // The user's open orders of every pair.
  virtual net::Result<Orders> OpenOrdersAll() = 0;
  // The user's open orders of one pair.
  virtual net::Result<Orders> OpenOrders(const std::string& symbol1,
                                         const std::string& symbol2) = 0;
  // The user's orders of one pair executed in full over the last twelve months, newest first.
  virtual net::Result<Orders> FilledOrders(const std::string& symbol1,
                                           const std::string& symbol2) = 0;
  // Cancels the order; fails only on a transport error or an error reply.
  virtual net::Status CancelOrder(const std::string& id) = 0;
  // The decimal places of a price on the pair as the exchange lists them; nothing when the
  // protocol lists none (no request is sent then) or they cannot be read.
  virtual std::optional<int> PricePrecision(const std::string& symbol1,
                                            const std::string& symbol2) = 0;
};

}  // namespace cexio
