// The program's own client for CEX.IO Spot Trading, CEX.IO's API of today: every request is a POST
// of a JSON body, public ones to rest-public/{action} and private ones to rest/{action} below the
// API base, signed with the X-AGGR headers (key and secret; no user name). Orders are placed for a
// sub-account, the only kind CEX.IO takes API orders for, and each carries a clientOrderId of the
// program's own. The client keeps one HTTP connection alive between calls and nothing else; it
// prints and logs nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cexio/api.h"
#include "net/clock.h"
#include "net/http.h"
#include "net/pipeline.h"
#include "net/result.h"
#include "net/secret.h"

namespace cexio {

// Gives a fresh id for each order and cancel request: net::NewUuid4 in the program.
using IdSource = std::function<net::Result<std::string>()>;

// The error of an order request without a sub-account, made before anything is sent.
inline constexpr std::string_view kNoSubAccount =
    "cexio: CEX.IO takes API orders only for a sub-account; give the sub-account's ID when asked "
    "for the CEX.IO sub-account";

class CurrentClient final : public Api {
 public:
  // A client of the API at `url` (whose path is /api/spot/), placing orders for `accountId`.
  // `clock` gives the timestamps and must outlive the client; `ids` the clientOrderIds (random
  // UUIDs unless a test gives its own).
  CurrentClient(std::string url, std::string key, std::string secret, std::string accountId,
                net::HttpOptions options = {}, net::Clock& clock = net::SystemClock(),
                IdSource ids = {});

  std::string URL;
  std::string Key;
  net::SecretString Secret;  // the HMAC key; never sent; wiped at the end
  std::string AccountId;

  net::Result<std::vector<Pair>> CurrencyLimits() override;
  net::Result<std::vector<BookEntry>> OrderBookSide(const std::string& symbol1,
                                                    const std::string& symbol2,
                                                    BookSide side) override;
  net::Result<cexio::Ticker> Ticker(const std::string& symbol1,
                                    const std::string& symbol2) override;
  // Fails with kNoSubAccount, sending nothing, when the client has no sub-account.
  // LastClientOrderId() names the order from then on, whatever the outcome.
  net::Result<Order> PlaceOrder(const std::string& symbol1, const std::string& symbol2, Side side,
                                double amount, double price) override;
  net::Result<Orders> OpenOrdersAll() override;
  net::Result<Orders> OpenOrders(const std::string& symbol1, const std::string& symbol2) override;
  // Reads the archive of the orders taken in the last 364 days page by page (1000 orders a page)
  // until a page is not full.
  net::Result<Orders> FilledOrders(const std::string& symbol1,
                                   const std::string& symbol2) override;
  net::Status CancelOrder(const std::string& id) override;
  // One page (1000 orders, newest first) of the archive of every pair: the orders in a final
  // status placed at or after `fromMs` (milliseconds since 1970, at most 365 days back), page
  // `page` counting from 0. The sell loop's one request per pass for every pair.
  net::Result<Orders> ArchivePage(std::int64_t fromMs, int page);
  // The order the program placed with `clientOrderId`, open or closed; nothing when CEX.IO has
  // none: how a placement whose reply was lost is found out.
  net::Result<std::optional<Order>> OrderByClientId(const std::string& clientOrderId);
  // The order with CEX.IO's `orderId`, open or closed; nothing when CEX.IO has none.
  net::Result<std::optional<Order>> OrderById(const std::string& orderId);

  // The clientOrderId of the latest order sent; "" before the first.
  const std::string& LastClientOrderId() const { return lastClientOrderId_; }

  // The pair's "pricePrecision" from get_pairs_info.
  std::optional<int> PricePrecision(const std::string& symbol1,
                                    const std::string& symbol2) override;

 private:
  // POSTs `body` to `route` + action, signed when `route` is the private one, and decodes a
  // successful reply with `decode`. `once` marks an order request.
  template <class T, class Decode>
  net::Result<T> call(std::string_view route, std::string_view action, std::string body,
                      Decode decode, bool once = false);
  // The one order whose `member` ("orderId", "clientOrderId") is `value`.
  net::Result<std::optional<Order>> orderBy(std::string_view member, const std::string& value);
  // The time in milliseconds since 1970.
  std::int64_t nowMs() const;

  std::unique_ptr<net::Pipeline> pipeline_;
  net::Clock& clock_;
  IdSource ids_;
  std::string lastClientOrderId_;
};

}  // namespace cexio
