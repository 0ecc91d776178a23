// A CEX.IO REST API for tests, on a FakeHttpServer over a real socket. It checks every request as
// CEX.IO would: the public data (currency limits, order book, ticker) by GET without a body;
// everything else by a form POST with the exact form names of the path in ascending order, the
// key, a nonce that grows and the HMAC-SHA256 signature of nonce + user name + key. It answers in
// the shapes of CEX.IO's documented example replies and keeps a small exchange: open orders that
// place_order adds and cancel_order removes, and an archive of closed orders per pair that
// Fill() moves orders into, which archived_orders filters as CEX.IO does: by "status", by the
// time an order was placed ("dateFrom", "dateTo") and by the time of its last trade
// ("lastTxDateFrom", "lastTxDateTo"), the times filtering only the orders whose times were given.
// It can hold CEX.IO's limit on private requests per user ("Rate limit exceeded") on a clock of
// the test's.
//
//   testsupport::FakeCexIo cex({"KEY", "SECRET", "up123"});
//   cexio::Client client(cex.BaseUrl(), "KEY", "SECRET", "up123");
//   const std::string id = cex.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.50000000");
//   cex.Override("open_orders/", testsupport::FakeCexIo::ErrorReply("Nonce must be incremented"));
//   ...
//   EXPECT_THAT(cex.Problems(), IsEmpty());
//
// A request that fails a check is answered with an error reply ({"error": ...}) and described in
// Problems(). The scripting (overrides, drops, holds) is ScriptedFake's, by the path below the
// API base. Thread-safe: the server answers on its own thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/cexio/wire.h"
#include "support/fake_http_server.h"
#include "support/scripted_fake.h"
#include "support/url_form.h"

namespace testsupport {

// One request as received, with its form decoded.
struct FakeCexIoCall {
  std::string method;
  std::string path;  // below the API base: "place_order/BTC/USD"
  std::string body;
  FormFields form;  // in body order

  // The value of the form name `name`; "" when absent.
  std::string Value(std::string_view name) const;
};

class FakeCexIo : public ScriptedFakeOf<FakeCexIoCall> {
 public:
  // What the fake expects private requests to be signed with.
  struct Credentials {
    std::string key;
    std::string secret;
    std::string userName;
  };

  // The "time" of an open order unless SetPlacingTime() says otherwise: 2017-11-30 15:16:12.480
  // UTC, as in the documented example.
  static constexpr const char* kDefaultPlacingTime = "1512054972480";

  // An open order as the fake holds it; texts as they are sent.
  struct OpenOrder {
    std::string id;
    std::string symbol1;
    std::string symbol2;
    std::string type;     // "buy" or "sell"
    std::string price;    // "7000"
    std::string amount;   // "0.50000000"
    std::string pending;  // what is not executed yet
    std::string time = kDefaultPlacingTime;  // "time": when it was placed, ms since 1970
  };

  using Call = FakeCexIoCall;


  explicit FakeCexIo(Credentials credentials = {});
  FakeCexIo(const FakeCexIo&) = delete;
  FakeCexIo& operator=(const FakeCexIo&) = delete;

  // The API base URL: "http://127.0.0.1:<port>/api/".
  std::string BaseUrl() const;
  FakeHttpServer& Server() { return server_; }

  // --- The exchange ---
  // The pairs of the currency limits, in order, as (symbol1, symbol2); by default BTC/USD,
  // BTC/EUR, ETH/USD, ETH/EUR, ETH/BTC, LTC/EUR.
  void SetPairs(std::vector<std::pair<std::string, std::string>> pairs);
  // The "minLotSize" of every pair in currency_limits (0.01 unless set, as the documented
  // example lists it).
  void SetMinLotSize(std::string minLotSize) { minLotSize_ = std::move(minLotSize); }
  // The ticker's "last" and "high" of a pair; the other members keep the documented example's
  // values. Pairs not set answer the documented example.
  void SetTicker(const std::string& pair, std::string last, std::string high);
  // The order book reply of a pair ("BTC/USD"), as JSON text; pairs not set answer the
  // documented example.
  void SetOrderBook(const std::string& pair, std::string json);
  // Adds an open order and returns its id. Orders placed through place_order are added the same
  // way.
  std::string AddOpenOrder(const std::string& symbol1, const std::string& symbol2,
                           const std::string& type, std::string price, std::string amount);
  std::vector<OpenOrder> OpenOrders() const;
  // The "time" (milliseconds since 1970) of the orders added or placed from now on.
  void SetPlacingTime(std::int64_t ms);
  // Executes the open order `id` in full: it leaves the open list and goes on top of its pair's
  // archive, in the documented shape. Returns the archived order's JSON; "" when there is none.
  std::string Fill(const std::string& id);
  // Executes the open order `id` in full, placed and last traded at the given times (whole
  // seconds since 1970), which archived_orders then filters by.
  std::string FillAt(const std::string& id, std::int64_t placed, std::int64_t traded);
  // Cancels the open order `id` after `executed` of it was executed: it goes on top of its pair's
  // archive with the status "cd". Returns the archived order's JSON; "" when there is none.
  std::string CancelInPart(const std::string& id, const std::string& executed);
  // Cancels the open order `id` after `executed` of it was executed, placed and last traded at
  // the given times (whole seconds since 1970), which archived_orders then filters by.
  std::string CancelInPartAt(const std::string& id, const std::string& executed,
                             std::int64_t placed, std::int64_t traded);
  // Adds a raw archived order (a JSON object) on top of a pair's archive ("BTC/EUR"); the
  // archive lists it under the status its "status" member names.
  void AddArchived(const std::string& pair, std::string json);

  // Refuses private requests with {"error": "Rate limit exceeded"} once `most` were received in
  // the last `window` seconds of SetTime()'s clock; refused ones count too.
  void LimitRequests(std::size_t most, std::int64_t window);
  // The time of the limit's clock, in seconds; 0 until set.
  void SetTime(std::int64_t seconds);
  // How many private requests were refused for the limit.
  std::size_t RateLimited() const;

  // --- Scripting: ScriptedFake's, by the path below the API base ("open_orders/") ---
  // {"error": "<text>"} with status 200, as CEX.IO refuses requests.
  static FakeResponse ErrorReply(const std::string& text);
  // --- What it received: ScriptedFake's Calls(), Paths() and Problems() ---

 private:
  FakeResponse Handle(const FakeRequest& request);
  std::string Check(const FakeRequest& request, const Call& call);
  FakeResponse Answer(const Call& call);
  FakeResponse PlaceOrder(const std::string& symbol1, const std::string& symbol2, const Call& call);
  FakeResponse CancelOrder(const Call& call);
  FakeResponse OpenOrderList(const std::string& pair) const;
  // The pair's archived orders that the request's form picks.
  FakeResponse Archive(const std::string& pair, const Call& call) const;
  // Whether the private request is over the limit; counts it.
  bool OverLimit();
  FakeResponse Limits() const;
  std::string minLotSize_ = "0.01";

  Credentials credentials_;
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::map<std::string, std::pair<std::string, std::string>> tickers_;
  std::map<std::string, std::string> books_;
  std::vector<OpenOrder> open_;
  std::string placingTime_ = kDefaultPlacingTime;
  // A closed order as the archive holds it: its record, its status, and its times when given.
  struct Archived {
    std::string json;
    std::string status;
    std::optional<std::int64_t> placed;
    std::optional<std::int64_t> traded;
  };
  std::map<std::string, std::deque<Archived>> archive_;  // by pair, newest first
  std::size_t limit_ = 0;  // no limit when 0
  std::int64_t window_ = 0;
  std::int64_t now_ = 0;
  std::deque<std::int64_t> requests_;  // the private requests' times within the window
  std::size_t rateLimited_ = 0;
  sim::cexio::NonceGuard nonces_;
  std::uint64_t nextOrderId_ = 13837040;
  HoldingServer server_;  // last: it stops, and its handler ends, before the state goes
};

}  // namespace testsupport
