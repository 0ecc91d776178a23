// A Bittrex REST API (version 1.1) for tests, on a FakeHttpServer over a real socket. It checks
// every request as Bittrex would: a GET with "Accept: application/json"; on the public paths the
// query keys in the order the API documents them; on the signed paths (market/..., account/...)
// exactly the keys of the path in ascending order, the API key, a nonce that grows, and the
// "apisign" header, the HMAC-SHA512 of the whole URL as requested. It answers in the shapes of
// Bittrex's documented example replies and keeps a small exchange: open orders that buylimit and
// selllimit add and cancel closes (account/getorder still shows a cancelled order, and the history
// lists it when it traded in part, as Bittrex does), and an order history that Fill() moves
// orders into.
//
//   testsupport::FakeBittrex fake({"KEY", "SECRET"});
//   bittrex::BittrexClient client(fake.BaseUrl(), "KEY", "SECRET");
//   const std::string uuid = fake.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.5", "0.0123");
//   fake.Fill(uuid);
//   ...
//   EXPECT_THAT(fake.Problems(), IsEmpty());
//
// A request that fails a check is answered with {"success": false, "message": <problem>} and
// described in Problems(). The scripting (overrides, drops, holds) is ScriptedFake's, by the path
// below the API base. Thread-safe: the server answers on its own thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_http_server.h"
#include "support/scripted_fake.h"
#include "support/url_form.h"

namespace testsupport {

// One request as received.
struct FakeBittrexCall {
  std::string path;  // below the API base: "market/buylimit"
  std::string url;   // the whole URL as requested
  FormFields query;  // decoded, in the order sent
  std::string apisign;

  // The value of the query key `name`; "" when absent.
  std::string Value(std::string_view name) const;
};

class FakeBittrex : public ScriptedFakeOf<FakeBittrexCall> {
 public:
  // What the fake expects signed requests to carry.
  struct Credentials {
    std::string key;
    std::string secret;
  };

  // An order as the fake holds it; numbers as JSON number texts.
  struct Order {
    std::string uuid;
    std::string market;     // "BTC-LTC"
    std::string type;       // "LIMIT_BUY", "LIMIT_SELL"
    std::string quantity;   // "1.50000000"
    std::string remaining;  // what is left of it
    std::string limit;      // "0.01230000"
    std::string opened;     // "2014-07-09T03:55:48.77"
    std::string closed;     // empty while open
  };

  using Call = FakeBittrexCall;

  explicit FakeBittrex(Credentials credentials = {});
  FakeBittrex(const FakeBittrex&) = delete;
  FakeBittrex& operator=(const FakeBittrex&) = delete;

  // The API base URL: "http://127.0.0.1:<port>/api/v1.1".
  std::string BaseUrl() const;
  FakeHttpServer& Server() { return server_; }

  // --- The exchange ---
  // The markets as public/getmarkets lists them, by (MarketCurrency, BaseCurrency); the name is
  // BaseCurrency-MarketCurrency. By default BTC-LTC, BTC-ETH, USDT-BTC and BTC-XVG.
  void SetMarkets(std::vector<std::pair<std::string, std::string>> currencies);
  // The ticker's "Last" and the summary's "High" of a market (JSON number texts).
  void SetTicker(const std::string& market, std::string last, std::string high);
  // The entries of one side ("buy" or "sell") of a market's book, as a JSON list text.
  void SetOrderBook(const std::string& market, const std::string& type, std::string json);
  // Adds an open order and returns its uuid; buylimit and selllimit add theirs the same way.
  std::string AddOpenOrder(const std::string& market, const std::string& type,
                           const std::string& quantity, const std::string& limit,
                           const std::string& opened = "2014-07-09T03:55:48.77");
  std::vector<Order> OpenOrders() const;
  // Fills the open order `uuid` (all of it, or up to `remaining` left) and moves it to the top
  // of the history, closed at `closed`. False when there is no such order.
  bool Fill(const std::string& uuid, const std::string& remaining = "0.00000000",
            const std::string& closed = "2014-07-09T04:01:00.667");
  // Executes the open order `uuid` in part, down to `remaining` left; it stays open. False when
  // there is no such order.
  bool Trade(const std::string& uuid, const std::string& remaining);
  // Adds a closed order at the top of the history and returns its uuid.
  std::string AddClosedOrder(const std::string& market, const std::string& type,
                             const std::string& quantity, const std::string& limit,
                             const std::string& closed = "2014-07-09T04:01:00.667");
  std::vector<Order> History() const;
  // The "Opened" of the orders placed from now on; by default 2017-12-01T15:00:00.123.
  void SetPlacedAt(std::string opened);

  // --- Scripting: ScriptedFake's, by the path below the API base ("market/getopenorders") ---
  // {"success": false, "message": <message>, "result": null}, as Bittrex refuses requests.
  static FakeResponse Refusal(const std::string& message);

  // --- What it received: ScriptedFake's Calls(), Paths() and Problems() ---

 private:
  FakeResponse Handle(const FakeRequest& request);
  std::string Check(const FakeRequest& request, const Call& call);
  FakeResponse Answer(const Call& call);
  FakeResponse Place(const Call& call, const std::string& type);
  FakeResponse Cancel(const Call& call);
  FakeResponse GetOrder(const Call& call) const;
  std::string NewUuid();

  Credentials credentials_;
  std::vector<std::pair<std::string, std::string>> markets_;
  std::map<std::string, std::pair<std::string, std::string>> tickers_;
  std::map<std::string, std::string> books_;  // by "market type"
  std::vector<Order> open_;
  std::deque<Order> history_;  // newest first
  std::vector<Order> cancelled_;  // every cancelled order, traded or not
  std::string lastNonce_;
  std::string placedAt_ = "2017-12-01T15:00:00.123";
  std::uint64_t nextUuid_ = 1;
  HoldingServer server_;  // last: it stops, and its handler ends, before the state goes
};

}  // namespace testsupport
