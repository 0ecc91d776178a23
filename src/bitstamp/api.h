// What the Bitstamp adapter and its sell part ask of a Bitstamp wire client, whichever generation
// of the protocol it speaks (make_api.h makes the one chosen). Order requests (the two placings
// and the cancel) are sent at most once: a lost reply is an error whose outcome is unknown, never
// a refusal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitstamp/book.h"
#include "bitstamp/order.h"
#include "bitstamp/request.h"
#include "bitstamp/ticker.h"
#include "bitstamp/transaction.h"
#include "net/result.h"

namespace bitstamp {

class Api {
 public:
  virtual ~Api() = default;

  // The market's ticker.
  virtual net::Result<bitstamp::Ticker> Ticker(const std::string& market) = 0;
  // The market's order book.
  virtual net::Result<bitstamp::OrderBook> OrderBook(const std::string& market) = 0;
  // One side of the market's order book; the other side is not read.
  virtual net::Result<std::vector<BookEntry>> OrderBookSide(const std::string& market,
                                                            BookSide side) = 0;
  // Places a limit buy order; returns the order as the exchange recorded it.
  virtual net::Result<Order> BuyLimitOrder(const std::string& market, double amount,
                                           double price) = 0;
  // Places a limit sell order; returns the order as the exchange recorded it.
  virtual net::Result<Order> SellLimitOrder(const std::string& market, double amount,
                                            double price) = 0;
  // The user's open orders of every market.
  virtual net::Result<Orders> GetOpenOrders() = 0;
  // The user's open orders of one market.
  virtual net::Result<Orders> GetOpenOrdersEx(const std::string& market) = 0;
  // Cancels the order; fails only on a transport error or an error reply.
  virtual net::Status CancelOrder(const std::string& id) = 0;
  // The user's transaction history of every market.
  virtual net::Result<Transactions> GetUserTransactions() = 0;
  // One page of the user's transaction history of every market, newest first.
  virtual net::Result<Transactions> GetUserTransactions(const HistoryPage& page) = 0;
  // The user's transaction history of one market.
  virtual net::Result<Transactions> GetUserTransactionsEx(const std::string& market) = 0;
};

}  // namespace bitstamp
