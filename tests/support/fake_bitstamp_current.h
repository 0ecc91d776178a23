// Bitstamp's REST API (version 2) as Bitstamp documents it today, for tests, on a FakeHttpServer
// over a real socket. The ticker and order book answer public GETs; every other path takes a POST
// signed with the X-Auth headers, checked as Bitstamp checks them (sim/bitstamp/x_auth.h: version,
// key, Content-Type only with a body, a millisecond timestamp within 150 s of the fake's time, a
// nonce used once, the signature over the documented string to sign with the Host the request
// names), and, beyond Bitstamp's own rules, that the nonce is a lower-case UUID of version 4, the
// signature lower-case hex, and the form names exactly those of the path in ascending order. A
// refused request gets Bitstamp's error reply ({"status": "error", "reason": ..., "code": ...},
// status 403) and is described in Problems(). Every 2xx reply to a signed request carries
// X-Server-Auth-Signature (unless it already has one, as a test's scripted reply may).
//
// Replies have today's documented shapes: ids and amounts as strings, "market" beside the
// deprecated "currency_pair", open orders with "amount_at_create". The small exchange behind them
// is the one of FakeBitstamp: open orders that buy and sell add and cancel_order removes, and a
// history that Fill() adds trades to. Scripting is ScriptedFake's, by the path below the API base.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/bitstamp/x_auth.h"
#include "support/fake_http_server.h"
#include "support/scripted_fake.h"
#include "support/url_form.h"

namespace testsupport {

// 2017-12-01 15:00:00 UTC in milliseconds, the fake's time unless a test sets another.
inline constexpr std::int64_t kCurrentBitstampTimeMs = 1'512'140'400'000;

// One request as received.
struct FakeCurrentBitstampCall {
  std::string method;
  std::string path;  // below the API base: "/buy/btceur/"
  FakeHeaders headers;
  std::string body;
  FormFields form;  // in body order

  // The value of the form name `name`; "" when absent.
  std::string Value(std::string_view name) const;
  // The value of the first header called `name` (case-insensitive); "" when absent.
  std::string Header(std::string_view name) const;
};

class FakeCurrentBitstamp : public ScriptedFakeOf<FakeCurrentBitstampCall> {
 public:
  // What the fake expects requests to be signed with.
  struct Credentials {
    std::string key;
    std::string secret;
  };

  // An open order as the fake holds it; texts as they are sent.
  struct OpenOrder {
    std::string id;
    std::string market;  // "btceur"
    int type = 0;        // 0 buy, 1 sell
    std::string price;   // "7000.00"
    std::string amount;  // what is left: "0.25000000"
    std::string amountAtCreate;
    std::string datetime;
  };

  using Call = FakeCurrentBitstampCall;

  explicit FakeCurrentBitstamp(Credentials credentials = {});
  FakeCurrentBitstamp(const FakeCurrentBitstamp&) = delete;
  FakeCurrentBitstamp& operator=(const FakeCurrentBitstamp&) = delete;

  // The API base URL: "http://127.0.0.1:<port>/api/v2".
  std::string BaseUrl() const;
  // The server's time, against which timestamps are checked.
  void SetTime(std::int64_t ms);
  // Whether 2xx replies to signed requests carry X-Server-Auth-Signature (they do at first).
  void SignReplies(bool sign);

  // --- The exchange ---
  void SetTicker(const std::string& market, std::string last, std::string high);
  void SetOrderBook(const std::string& market, std::string json);
  // Adds an open order and returns its id.
  std::string AddOpenOrder(const std::string& market, int type, std::string price,
                           std::string amount);
  std::vector<OpenOrder> OpenOrders() const;
  // Fills `amount` (all that is left when empty) of the open order `id`, as FakeBitstamp::Fill.
  std::string Fill(const std::string& id, const std::string& amount = "",
                   const std::string& datetime = "2017-12-01 15:00:00.322000");

  // {"status": "error", "reason": <reasonJson>, "code": <code>} with `status`.
  static FakeResponse ErrorReply(const std::string& reasonJson, const std::string& code = "",
                                 unsigned status = 400);

 private:
  FakeResponse Handle(const FakeRequest& request);
  // The request's problem by Bitstamp's rules and the fake's own; "" when there is none.
  std::string Check(const FakeRequest& request, const Call& call, std::string& code);
  FakeResponse Answer(const Call& call);
  FakeResponse PlaceOrder(const std::string& market, int type, const Call& call);
  FakeResponse CancelOrder(const Call& call);
  FakeResponse OpenOrderList(const std::string& market) const;
  FakeResponse History(const std::string& market, const Call& call) const;

  Credentials credentials_;
  std::int64_t now_ = kCurrentBitstampTimeMs;
  bool signReplies_ = true;
  sim::XAuthNonces nonces_;
  std::map<std::string, std::pair<std::string, std::string>> tickers_;
  std::map<std::string, std::string> books_;
  std::vector<OpenOrder> open_;
  std::deque<std::pair<std::string, std::string>> history_;  // (market, JSON), newest first
  std::uint64_t nextOrderId_ = 1453282316578816;
  std::uint64_t nextTransactionId_ = 209895701;
  HoldingServer server_;  // last: it stops, and its handler ends, before the state goes
};

}  // namespace testsupport
