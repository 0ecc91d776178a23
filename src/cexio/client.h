// The program's own client for the CEX.IO REST API. Public data (currency limits, order book,
// ticker) is read with plain GETs; everything about the user's account is a form POST signed with
// the key, the secret and the user name. The client keeps one HTTP connection alive between
// calls and nothing else; it prints and logs nothing. A market is named by its two currency
// symbols: symbol1, the base, and symbol2, the quote.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cexio/api.h"
#include "cexio/book.h"
#include "cexio/limits.h"
#include "cexio/order.h"
#include "cexio/request.h"
#include "cexio/ticker.h"
#include "net/clock.h"
#include "net/http.h"
#include "net/nonce.h"
#include "net/pipeline.h"
#include "net/result.h"
#include "net/secret.h"

namespace cexio {

// Which closed orders an archive request asks for: "d", executed in full, or "cd", cancelled
// after a part of them was executed.
enum class ArchiveStatus { Done, CancelledInPart };

// Which closed orders of a pair an archive request asks for.
struct ArchiveQuery {
  // One status only; every closed order when absent, each record naming its own.
  std::optional<ArchiveStatus> status = ArchiveStatus::Done;
  // The orders whose last trade came at or after this time, in whole seconds since 1970, however
  // long ago they were placed; when absent, the orders placed in the last twelve months.
  std::optional<std::int64_t> lastTradeFrom;
};

class Client final : public Api {
 public:
  // A client of the API at `url` (whose path is /api/). `clock` gives the nonces (nanoseconds
  // since 1970, strictly increasing) and the archive's date window, and must outlive the client.
  Client(std::string url, std::string key, std::string secret, std::string userName,
         net::HttpOptions options = {}, net::Clock& clock = net::SystemClock());

  std::string URL;
  std::string Key;
  net::SecretString Secret;  // the HMAC key; never sent; wiped at the end
  std::string UserName;

  // Every pair that CEX.IO trades, with its order limits, in CEX.IO's order.
  net::Result<std::vector<Pair>> CurrencyLimits() override;
  // The pair's order book.
  net::Result<cexio::OrderBook> OrderBook(const std::string& symbol1, const std::string& symbol2);
  // One side of the pair's order book; the other side is not read.
  net::Result<std::vector<BookEntry>> OrderBookSide(const std::string& symbol1,
                                                    const std::string& symbol2, BookSide side) override;
  // The pair's ticker.
  net::Result<cexio::Ticker> Ticker(const std::string& symbol1,
                                    const std::string& symbol2) override;
  // Places a limit order; returns the order as the exchange recorded it. Order requests (the
  // placing and the cancel) are sent at most once: a lost reply is an error.
  net::Result<Order> PlaceOrder(const std::string& symbol1, const std::string& symbol2, Side side,
                                double amount, double price) override;
  // The user's open orders of every pair.
  net::Result<Orders> OpenOrdersAll() override;
  // The user's open orders of one pair.
  net::Result<Orders> OpenOrders(const std::string& symbol1, const std::string& symbol2) override;
  // ArchivedOrders of the pair with the status Done.
  net::Result<Orders> FilledOrders(const std::string& symbol1, const std::string& symbol2) override;
  // The user's orders of one pair over the last twelve months that were closed as `status`
  // says: executed in full (the default), or cancelled after a part of them was executed.
  net::Result<Orders> ArchivedOrders(const std::string& symbol1, const std::string& symbol2,
                                     ArchiveStatus status = ArchiveStatus::Done);
  // The user's closed orders of one pair that `query` picks.
  net::Result<Orders> ArchivedOrders(const std::string& symbol1, const std::string& symbol2,
                                     const ArchiveQuery& query);
  // The archived orders of every pair of the currency limits, pair after pair in their order and
  // within a pair one list per status in the order given; the first failing request fails the
  // whole with no orders. All ride the same kept-alive connection.
  net::Result<Orders> ArchivedOrdersAll(std::initializer_list<ArchiveStatus> statuses = {
                                            ArchiveStatus::Done});
  // Cancels the order; fails only on a transport error or an error reply.
  net::Status CancelOrder(const std::string& id) override;
  // The 2018 protocol lists no precision: always nothing.
  std::optional<int> PricePrecision(const std::string& symbol1,
                                    const std::string& symbol2) override;

 private:
  // GETs the API path and decodes the reply with `decode` after the error-reply check.
  template <class T>
  net::Result<T> get(std::string_view path, net::Result<T> (*decode)(std::string_view body));
  // Signs `form` with a fresh nonce, POSTs it to the API path and decodes the reply with
  // `decode` after the error-reply check. `once` marks an order request.
  template <class T>
  net::Result<T> post(std::string_view path, Form form,
                      net::Result<T> (*decode)(std::string_view body), bool once = false);
  template <class T>
  net::Result<T> send(net::SignedRequest request, net::Result<T> (*decode)(std::string_view body));

  std::unique_ptr<net::Pipeline> pipeline_;
  net::Clock* clock_;
  net::Nonces nonces_;
};

}  // namespace cexio
