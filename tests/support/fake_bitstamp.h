// A Bitstamp REST API (version 2) for tests, on a FakeHttpServer over a real socket. It checks
// every request as Bitstamp would (POST, form content type, the exact form names of the path in
// ascending order, the key, the HMAC-SHA256 signature of nonce + customer id + key, a nonce that
// grows; the public ticker and order book also take a request signed with empty credentials, as a
// program sends them without the user's keys) and answers in the shapes of Bitstamp's documented
// example replies. It keeps a small exchange: open orders that buy and sell add and cancel_order
// removes, and a transaction history that Fill() adds trades to.
//
//   testsupport::FakeBitstamp bitstamp({"KEY", "SECRET", "123456"});
//   bitstamp::Client client(bitstamp.BaseUrl(), "KEY", "SECRET", "123456");
//   bitstamp.AddOpenOrder("btceur", 0, "6900.00", "0.25000000");
//   bitstamp.Override("/open_orders/btceur/", testsupport::FakeBitstamp::HtmlPage());
//   ...
//   EXPECT_THAT(bitstamp.Problems(), IsEmpty());
//
// A request that fails a check is answered with an error reply ({"status": "error", "reason":
// ...}) and described in Problems(). Overrides replace the answer to a path (after the checks),
// for error replies, broken bodies and silence. Thread-safe: the server answers on its own thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fake_http_server.h"
#include "support/url_form.h"

namespace testsupport {

class FakeBitstamp {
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

  // One request as received, with its form decoded.
  struct Call {
    std::string path;  // below the API base: "/buy/btceur/"
    std::string body;
    FormFields form;  // in body order

    // The value of the form name `name`; "" when absent.
    std::string Value(std::string_view name) const;
  };

  explicit FakeBitstamp(Credentials credentials = {});
  ~FakeBitstamp();  // releases a held request first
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
                           std::string amount);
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

  // --- Scripting ---
  // Answers every later request to `path` ("/open_orders/all/") with `response`.
  void Override(const std::string& path, FakeResponse response);
  // Answers the next request to `path` with `response`; queued answers come before Override's.
  void OverrideOnce(const std::string& path, FakeResponse response);
  void ClearOverrides();
  // Holds the next request to `path` before it is carried out, until Release(): a slow exchange,
  // with the client in the middle of its request.
  void HoldOnce(const std::string& path);
  // Waits until a request is held (true) or `limit` passes (false).
  bool WaitUntilHeld(std::chrono::milliseconds limit);
  void Release();
  // Carries out the next request to `path` as usual, then closes the connection without a reply.
  void DropReplyOnce(const std::string& path);

  // {"status": "error", "reason": <reasonJson>} with status 200, as Bitstamp refuses requests.
  static FakeResponse ErrorReply(const std::string& reasonJson);
  // An HTML error page, as the web server in front of the API sends.
  static FakeResponse HtmlPage(unsigned status = 500);
  // `body` as it is, with a JSON content type.
  static FakeResponse Raw(std::string body, unsigned status = 200);

  // --- What it received ---
  std::vector<Call> Calls() const;
  // The paths of Calls(), in order.
  std::vector<std::string> Paths() const;
  // Every failed check, described; empty when every request was well-formed and signed.
  std::vector<std::string> Problems() const;

 private:
  FakeResponse Handle(const FakeRequest& request);
  // Checks method, header, form names and signature; records and returns the problem, if any.
  std::string Check(const FakeRequest& request, const Call& call);
  FakeResponse Answer(const Call& call);
  FakeResponse PlaceOrder(const std::string& market, int type, const Call& call);
  FakeResponse CancelOrder(const Call& call);
  FakeResponse OpenOrderList(const std::string& market) const;
  FakeResponse History(const std::string& market) const;

  Credentials credentials_;
  mutable std::mutex mutex_;  // guards everything below but the server
  std::map<std::string, std::pair<std::string, std::string>> tickers_;
  std::map<std::string, std::string> books_;
  std::vector<OpenOrder> open_;
  std::deque<std::pair<std::string, std::string>> history_;  // (market, JSON), newest first
  std::map<std::string, FakeResponse> overrides_;
  std::map<std::string, std::deque<FakeResponse>> once_;
  std::multiset<std::string> dropReply_;
  std::vector<Call> calls_;
  std::vector<std::string> problems_;
  std::string lastNonce_;
  // The hold of HoldOnce(); guarded by gateMutex_, which the held request waits on alone.
  std::mutex gateMutex_;
  std::condition_variable gate_;
  std::multiset<std::string> holdOnce_;
  bool held_ = false;
  bool released_ = false;
  std::uint64_t nextOrderId_ = 2814205012;
  std::uint64_t nextTransactionId_ = 209895701;
  FakeHttpServer server_;  // last: it stops, and its handler ends, before the state goes
};

}  // namespace testsupport
