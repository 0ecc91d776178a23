// A Bitstamp REST API (version 2) for tests, on a FakeHttpServer over a real socket. It checks
// every request as Bitstamp would (POST, form content type, the exact form names of the path in
// ascending order, the key, the HMAC-SHA256 signature of nonce + customer id + key, a nonce that
// grows; the public ticker and order book also take a request signed with empty credentials, as a
// program sends them without the user's keys) and answers in the shapes of Bitstamp's documented
// example replies. It keeps a small exchange: open orders that buy and sell add and cancel_order
// removes, and a transaction history that Fill() adds trades to, served a page at a time as
// Bitstamp pages it ("offset", "limit": 100 unless asked, at most 1000; "sort").
//
//   testsupport::FakeBitstamp bitstamp({"KEY", "SECRET", "123456"});
//   bitstamp::Client client(bitstamp.BaseUrl(), "KEY", "SECRET", "123456");
//   bitstamp.AddOpenOrder("btceur", 0, "6900.00", "0.25000000");
//   bitstamp.Override("/open_orders/btceur/", testsupport::FakeBitstamp::HtmlPage());
//   ...
//   EXPECT_THAT(bitstamp.Problems(), IsEmpty());
//
// A request that fails a check is answered with an error reply ({"status": "error", "reason":
// ...}) and described in Problems(). The scripting (overrides, drops, holds) is ScriptedFake's, by
// the path below the API base. Thread-safe: the server answers on its own thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fake_http_server.h"
#include "support/scripted_fake.h"
#include "support/url_form.h"

namespace testsupport {

// One request as received, with its form decoded.
struct FakeBitstampCall {
  std::string path;  // below the API base: "/buy/btceur/"
  std::string body;
  FormFields form;  // in body order

  // The value of the form name `name`; "" when absent.
  std::string Value(std::string_view name) const;
};

class FakeBitstamp : public ScriptedFakeOf<FakeBitstampCall> {
 public:
  // What the fake expects requests to be signed with; all empty for a public client.
  struct Credentials {
    std::string key;
    std::string secret;
    std::string customerId;
  };

  // An open order as the fake holds it; texts as they are sent.
  struct OpenOrder {
    std::string id;
    std::string market;  // "btceur"
    int type = 0;        // 0 buy, 1 sell
    std::string price;   // "7000.00"
    std::string amount;  // "0.25000000"
    std::string datetime;
  };

  using Call = FakeBitstampCall;

  explicit FakeBitstamp(Credentials credentials = {});
  FakeBitstamp(const FakeBitstamp&) = delete;
  FakeBitstamp& operator=(const FakeBitstamp&) = delete;

  // The API base URL: "http://127.0.0.1:<port>/api/v2".
  std::string BaseUrl() const;
  FakeHttpServer& Server() { return server_; }

  // --- The exchange ---
  // The ticker's "last" and "high" of `market` (texts such as "7675.00"); the other members keep
  // the documented example's values. Markets not set answer the documented example.
  void SetTicker(const std::string& market, std::string last, std::string high);
  // The order book reply of `market`, as JSON text; markets not set answer the documented
  // example.
  void SetOrderBook(const std::string& market, std::string json);
  // Adds an open order and returns its id. Orders placed through /buy/ and /sell/ are added the
  // same way.
  std::string AddOpenOrder(const std::string& market, int type, std::string price,
                           std::string amount, std::string datetime = "2017-12-01 14:59:00");
  // The "datetime" of the orders placed through /buy/ and /sell/ from now on.
  void SetPlacingTime(std::string datetime);
  std::vector<OpenOrder> OpenOrders() const;
  // Adds a raw transaction (a JSON object) at the top of the history; `market` is the market it
  // is listed under by /user_transactions/<market>/ ("" for none).
  void AddTransaction(const std::string& market, std::string json);
  // Fills `amount` (all that is left when empty) of the open order `id`: a trade of the
  // documented shape goes on top of the history, and the order leaves the open list once nothing
  // is left. Returns the trade's JSON; "" when there is no such order.
  std::string Fill(const std::string& id, const std::string& amount = "",
                   const std::string& datetime = "2017-12-01 15:00:00.322000");
  // The history in reply order (newest first).
  std::vector<std::string> Transactions() const;

  // --- Scripting: ScriptedFake's, by the path below the API base ("/open_orders/all/") ---
  // {"status": "error", "reason": <reasonJson>} with status 200, as Bitstamp refuses requests.
  static FakeResponse ErrorReply(const std::string& reasonJson);

  // --- What it received: ScriptedFake's Calls(), Paths() and Problems() ---

 private:
  FakeResponse Handle(const FakeRequest& request);
  // Checks method, header, form names and signature; returns the problem, if any.
  std::string Check(const FakeRequest& request, const Call& call);
  FakeResponse Answer(const Call& call);
  FakeResponse PlaceOrder(const std::string& market, int type, const Call& call);
  FakeResponse CancelOrder(const Call& call);
  FakeResponse OpenOrderList(const std::string& market) const;
  FakeResponse History(const std::string& market, const Call& call) const;

  Credentials credentials_;
  std::map<std::string, std::pair<std::string, std::string>> tickers_;
  std::map<std::string, std::string> books_;
  std::string placingTime_ = "2017-12-01 15:00:00";
  std::vector<OpenOrder> open_;
  std::deque<std::pair<std::string, std::string>> history_;  // (market, JSON), newest first
  std::string lastNonce_;
  std::uint64_t nextOrderId_ = 2814205012;
  std::uint64_t nextTransactionId_ = 209895701;
  HoldingServer server_;  // last: it stops, and its handler ends, before the state goes
};

}  // namespace testsupport
