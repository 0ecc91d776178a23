// A GDAX REST API for tests, on a FakeHttpServer over a real socket (plain HTTP, or HTTPS given
// a TlsIdentity). It checks every request as GDAX would: the Accept and Content-Type headers, the
// CB-ACCESS-KEY and CB-ACCESS-PASSPHRASE of the user (or empty ones for the public market data),
// a CB-ACCESS-TIMESTAMP of decimal digits, and CB-ACCESS-SIGN, the Base64 HMAC-SHA256 of
// timestamp + method + path with its query as received + body, keyed with the Base64-decoded
// secret. It answers in the shapes of GDAX's documented example replies and keeps a small
// exchange: orders that POST /orders adds and DELETE removes, fills that Fill() adds, and pages
// of at most PageSize() items with the CB-BEFORE and CB-AFTER cursors.
//
//   testsupport::FakeGdaxRest gdax({"c2VjcmV0", "KEY", "PASS"});
//   gdax::GdaxClient client(gdax.BaseUrl(), "c2VjcmV0", "KEY", "PASS");
//   const std::string id = gdax.AddOrder("BTC-EUR", "buy", "6000.00", "0.5");
//   gdax.Fill(id);
//   ...
//   EXPECT_THAT(gdax.Problems(), IsEmpty());
//
// A request that fails a check is answered with status 400 and {"message": <problem>} and
// described in Problems(). The scripting (overrides, drops, holds) is ScriptedFake's, by route.
// Thread-safe: the server answers on its own thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_http_server.h"
#include "support/scripted_fake.h"
#include "support/test_tls.h"

namespace testsupport {

// One request as received.
struct FakeGdaxCall {
  std::string method;
  std::string target;  // path and query, as sent and signed: "/orders?status=open"
  std::string body;
  std::string timestamp;  // CB-ACCESS-TIMESTAMP
  std::string key;        // CB-ACCESS-KEY
};

class FakeGdaxRest : public ScriptedFakeOf<FakeGdaxCall> {
 public:
  // What the fake expects private requests to be signed with.
  struct Credentials {
    std::string secret;  // standard Base64
    std::string key;
    std::string passphrase;
  };

  // An order as the fake holds it; numbers as texts, as GDAX writes them.
  struct Order {
    std::string id;
    std::string product;  // "BTC-EUR"
    std::string side;     // "buy" or "sell"
    std::string price;    // "6000.00000000"
    std::string size;     // "0.50000000"
    std::string filled = "0.00000000";
    std::string status = "open";  // "open" or "done"
    std::string doneReason;       // "filled" or "canceled" once done
    std::string type = "limit";   // "limit", or "market", whose replies show no price
    std::string clientOid;        // the "client_oid" it was placed with; none when empty
    std::string createdAt;        // its "created_at"; the documented example's when empty
  };

  using Call = FakeGdaxCall;

  explicit FakeGdaxRest(Credentials credentials = {},
                        std::optional<TlsIdentity> tls = std::nullopt);
  FakeGdaxRest(const FakeGdaxRest&) = delete;
  FakeGdaxRest& operator=(const FakeGdaxRest&) = delete;

  // The API base URL: "http://127.0.0.1:<port>" (https with TLS), no path.
  std::string BaseUrl() const;
  FakeHttpServer& Server() { return server_; }

  // Makes the fake speak today's Coinbase Exchange instead of GDAX of 2018; call before the
  // first request. Then: the market data is asked for without CB-ACCESS headers (an empty key is
  // "Invalid API Key"); GET /products lists today's members, without base_min_size and
  // base_max_size; POST /orders refuses the members the exchange assigns ("id", "created_at")
  // and requires a lower-case version-4 UUID as "client_oid", by which GET /orders/client:<oid>
  // finds the order; GET /orders requires "status" and a "limit" of at most 1000.
  void SpeakToday();

  // --- The exchange ---
  // The reply of GET /products, as JSON text. By default: BTC-EUR, ETH-EUR, LTC-EUR (price step
  // 0.01), ETH-BTC, LTC-BTC (0.00001) and BTC-USD (0.01), in the documented shape.
  void SetProducts(std::string json);
  // The reply of GET /products/<product>/book; products not set answer the documented level-3
  // example.
  void SetBook(const std::string& product, std::string json);
  // The ticker's "price" and the statistics' "high" of `product` (texts such as "333.99"); the
  // other members keep the documented example's values, as do products not set.
  void SetTicker(const std::string& product, std::string price);
  void SetHigh(const std::string& product, std::string high);
  // Adds an open limit order and returns its id. Orders placed through POST /orders are added
  // the same way.
  std::string AddOrder(const std::string& product, const std::string& side, std::string price,
                       std::string size);
  // Adds an open market order that fills at `price`, and returns its id.
  std::string AddMarketOrder(const std::string& product, const std::string& side, std::string price,
                             std::string size);
  // Cancels the open order `id` as DELETE /orders/<id> does; with `forget`, as GDAX does with a
  // canceled order that never filled, it is gone (its lookup is "NotFound").
  void Cancel(const std::string& id, bool forget = false);
  // Every order the fake knows, open and done, in the order they were added.
  std::vector<Order> Orders() const;
  // The open ones.
  std::vector<Order> OpenOrders() const;
  // Fills `size` (all that is left when empty) of the order `id`: a fill of the documented
  // shape is added to the history, and the order is done ("filled") once nothing is left.
  // Returns the fill's trade id; 0 when there is no such open order.
  std::int64_t Fill(const std::string& id, const std::string& size = "");
  // The "created_at" of the orders added and of the fills made from now on, as GDAX writes times
  // ("2016-12-08T20:02:28.53864Z"); the documented examples' times until set.
  void SetTime(std::string createdAt);
  // Items per page of GET /orders and GET /fills (100 unless set).
  void SetPageSize(std::size_t size);

  // --- Scripting: ScriptedFake's. A route is a path without its query ("/orders"), for every
  // method, or a method and a path ("POST /orders"), which comes first, or a method and a path
  // with its query as sent ("GET /fills?after=76&product_id=BTC-EUR"), first of all.
  // {"message": <message>} with `status`, as GDAX refuses requests.
  static FakeResponse ErrorReply(unsigned status, const std::string& message);

  // --- What it received: ScriptedFake's Calls() and Problems(), and ---
  // The targets of Calls(), in order: "GET /orders?status=open".
  std::vector<std::string> Requests() const;

 private:
  FakeResponse Handle(const FakeRequest& request);
  std::string Check(const FakeRequest& request, const std::string& path) const;
  FakeResponse Answer(const FakeRequest& request, const std::string& path,
                      const std::map<std::string, std::string>& query);
  FakeResponse PlaceOrder(const std::string& body);
  FakeResponse CancelOrder(const std::string& id);
  FakeResponse OrderPage(const std::map<std::string, std::string>& query) const;
  FakeResponse FillPage(const std::map<std::string, std::string>& query) const;
  Order* FindOrder(const std::string& id);

  Credentials credentials_;
  std::string products_;
  std::map<std::string, std::string> books_;
  std::map<std::string, std::string> prices_;
  std::map<std::string, std::string> highs_;
  std::vector<Order> orders_;
  struct FillRecord {
    std::int64_t tradeId = 0;
    std::string product;
    std::string orderId;
    std::string json;
  };
  std::vector<FillRecord> fills_;  // oldest first
  std::size_t pageSize_ = 100;
  std::string time_;  // of what is added from now on; the examples' when empty
  bool today_ = false;
  std::uint64_t nextOrder_ = 1;
  std::int64_t nextTrade_ = 74;
  HoldingServer server_;  // last: it stops, and its handler ends, before the state goes
};

}  // namespace testsupport
