// The program's own client for the Bitstamp REST API (version 2) as it was in 2018. Every
// operation, the public ticker and order book included, is a signed form POST; a client without
// credentials signs with empty key, secret and customer id. The client keeps one HTTP connection
// alive between calls and nothing else; it prints and logs nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bitstamp/api.h"
#include "bitstamp/book.h"
#include "bitstamp/order.h"
#include "bitstamp/request.h"
#include "bitstamp/ticker.h"
#include "bitstamp/transaction.h"
#include "net/clock.h"
#include "net/http.h"
#include "net/nonce.h"
#include "net/pipeline.h"
#include "net/result.h"
#include "net/secret.h"

namespace bitstamp {

class Client final : public Api {
 public:
  // A client of the API at `url` (whose path is /api/v2). `clock` gives the nonces (nanoseconds
  // since 1970, strictly increasing) and must outlive the client.
  Client(std::string url, std::string key, std::string secret, std::string customerId,
         net::HttpOptions options = {}, net::Clock& clock = net::SystemClock());

  std::string URL;
  std::string Key;
  net::SecretString Secret;  // the HMAC key; never sent; wiped at the end
  std::string CustomerId;

  // The market's ticker.
  net::Result<bitstamp::Ticker> Ticker(const std::string& market) override;
  // The market's order book.
  net::Result<bitstamp::OrderBook> OrderBook(const std::string& market) override;
  // One side of the market's order book; the other side is not read.
  net::Result<std::vector<BookEntry>> OrderBookSide(const std::string& market,
                                                    BookSide side) override;
  // Places a limit buy order; returns the order as the exchange recorded it. Order requests (the
  // two placings and the cancel) are sent at most once: a lost reply is an error.
  net::Result<Order> BuyLimitOrder(const std::string& market, double amount, double price) override;
  // Places a limit sell order; returns the order as the exchange recorded it.
  net::Result<Order> SellLimitOrder(const std::string& market, double amount,
                                    double price) override;
  // The user's open orders of every market.
  net::Result<Orders> GetOpenOrders() override;
  // The user's open orders of one market.
  net::Result<Orders> GetOpenOrdersEx(const std::string& market) override;
  // Cancels the order; fails only on a transport error or an error reply.
  net::Status CancelOrder(const std::string& id) override;
  // The user's transaction history of every market, as many as the exchange sends by default.
  net::Result<Transactions> GetUserTransactions() override;
  // One page of the user's transaction history of every market, newest first.
  net::Result<Transactions> GetUserTransactions(const HistoryPage& page) override;
  // The user's transaction history of one market.
  net::Result<Transactions> GetUserTransactionsEx(const std::string& market) override;

 private:
  // Signs `form` for the API path with a fresh nonce, POSTs it through the pipeline and decodes
  // the reply with `decode` after the error-reply check. `once` marks an order request.
  template <class T>
  net::Result<T> call(std::string_view path, Form form,
                      net::Result<T> (*decode)(std::string_view body), bool once = false);
  // The same with `decode` given the whole response, error-reply check included.
  template <class Decode>
  auto send(std::string_view path, Form form, Decode&& decode, bool once,
            net::BodySink* sink = nullptr);
  net::Result<Order> limitOrder(std::string_view side, const std::string& market, double amount,
                                double price);

  std::unique_ptr<net::Pipeline> pipeline_;
  net::Nonces nonces_;
};

}  // namespace bitstamp
