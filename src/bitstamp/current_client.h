// The program's own client for Bitstamp's REST API (version 2) as Bitstamp documents it today:
// the ticker and order book are public GETs; every other operation is a form POST signed with the
// X-Auth headers (key and secret, no customer ID; a fresh UUID nonce and a millisecond timestamp
// on every request). A reply that carries Bitstamp's signature (X-Server-Auth-Signature) is taken
// only when that signature is right. The client keeps one HTTP connection alive between calls and
// nothing else; it prints and logs nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bitstamp/api.h"
#include "bitstamp/auth.h"
#include "bitstamp/request.h"
#include "net/clock.h"
#include "net/http.h"
#include "net/pipeline.h"
#include "net/result.h"
#include "net/secret.h"

namespace bitstamp {

// Gives a fresh nonce for each signed request: net::NewUuid4 in the program.
using NonceSource = std::function<net::Result<std::string>()>;

class CurrentClient final : public Api {
 public:
  // A client of the API at `url` (whose path is /api/v2). `clock` gives the timestamps and must
  // outlive the client; `nonces` the nonces (random UUIDs unless a test gives its own).
  CurrentClient(std::string url, std::string key, std::string secret, net::HttpOptions options = {},
                net::Clock& clock = net::SystemClock(), NonceSource nonces = {});

  std::string URL;
  std::string Key;
  net::SecretString Secret;  // the HMAC key; never sent; wiped at the end

  net::Result<bitstamp::Ticker> Ticker(const std::string& market) override;
  net::Result<bitstamp::OrderBook> OrderBook(const std::string& market) override;
  net::Result<std::vector<BookEntry>> OrderBookSide(const std::string& market,
                                                    BookSide side) override;
  net::Result<Order> BuyLimitOrder(const std::string& market, double amount, double price) override;
  net::Result<Order> SellLimitOrder(const std::string& market, double amount,
                                    double price) override;
  net::Result<Orders> GetOpenOrders() override;
  net::Result<Orders> GetOpenOrdersEx(const std::string& market) override;
  net::Status CancelOrder(const std::string& id) override;
  net::Result<Transactions> GetUserTransactions() override;
  net::Result<Transactions> GetUserTransactions(const HistoryPage& page) override;
  net::Result<Transactions> GetUserTransactionsEx(const std::string& market) override;

 private:
  // GETs the public path and decodes the reply with `decode` after the error-reply check.
  template <class T>
  net::Result<T> get(std::string_view path, net::Result<T> (*decode)(std::string_view body));
  // Signs `form` for the path, POSTs it and decodes the reply with `decode` after the checks of
  // the reply's signature and of an error reply. `once` marks an order request.
  template <class T>
  net::Result<T> post(std::string_view path, Form form,
                      net::Result<T> (*decode)(std::string_view body), bool once = false);
  net::Result<Order> limitOrder(std::string_view side, const std::string& market, double amount,
                                double price);

  std::unique_ptr<net::Pipeline> pipeline_;
  net::Clock& clock_;
  NonceSource nonces_;
};

}  // namespace bitstamp
