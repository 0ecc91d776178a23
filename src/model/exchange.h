// The interface every exchange adapter implements. The commands work through it alone.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/book.h"
#include "model/exchange_info.h"
#include "model/market.h"
#include "model/order.h"
#include "model/sell/catch_up.h"
#include "net/result.h"

namespace model {

// An adapter's client value: made by that adapter's GetClient and passed back unchanged. It holds
// a reference to the adapter's own client record; any other value is "invalid argument: client".
using Client = std::any;

class Exchange {
 public:
  virtual ~Exchange() = default;

  // Makes the user's open limit buy orders in `market` match the ladder `book` (orders of `size`);
  // sets Skip on the entries where an order already stands.
  virtual net::Status Buy(const Client& client, const std::string& market, Book& book,
                          double size) = 0;
  // The market's highest price of the last 24 hours, read without credentials.
  virtual net::Result<double> Get24hHigh(const std::string& market) = 0;
  // One side of the order book aggregated into steps of width `agg`, in order of first appearance.
  virtual net::Result<Book> GetBook(const Client& client, const std::string& market, BookSide side,
                                    double agg) = 0;
  // A client with the user's credentials (asked for on the terminal) or a public one.
  virtual net::Result<Client> GetClient(bool isPrivate) = 0;
  // The user's executed orders (or executions) in `market`.
  virtual net::Result<Orders> GetClosed(const Client& client, const std::string& market) = 0;
  // The adapter's row of the exchange table.
  virtual const ExchangeInfo& GetInfo() const = 0;
  // All markets of the exchange, in the adapter's order; empty when they cannot be read.
  virtual std::vector<Market> GetMarkets() = 0;
  // The user's open orders in `market`, with their exact limit prices.
  virtual net::Result<Orders> GetOpened(const Client& client, const std::string& market) = 0;
  // Decimal places of the market's prices; the adapter's default when it cannot tell.
  virtual int GetPrec(const Client& client, const std::string& market) = 0;
  // The market's last trade price, read without credentials.
  virtual net::Result<double> GetTicker(const std::string& market) = 0;
  // True when `name` is exactly the name of one of the exchange's markets.
  virtual bool IsMarket(const std::string& name) = 0;
  // Places one limit order unchanged; returns the exchange's record of it as JSON text.
  virtual net::Result<std::string> Order(const Client& client, const model::Order& order) = 0;
  // Runs the sell loop until the process is stopped; returns only the error that ends it. With a
  // window in `catchUp` it first answers the buys filled in that window that no sell answers;
  // with its test flag it only prints what it found and returns.
  virtual net::Status Sell(double multiplier, const Markets& hold, std::int64_t level, bool sandbox,
                           const CatchUp& catchUp) = 0;
};

}  // namespace model
