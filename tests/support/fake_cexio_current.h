// CEX.IO Spot Trading, CEX.IO's API of today, for tests, on a FakeHttpServer over a real socket.
// Every request is a POST of a JSON object: public actions below "rest-public/", private ones
// below "rest/", both under the API base. A private request is checked as CEX.IO documents it:
// X-AGGR-KEY the key, X-AGGR-TIMESTAMP whole seconds within 30 s of the fake's time, and
// X-AGGR-SIGNATURE the Base64 HMAC-SHA256 of the action, the timestamp and the body's exact bytes;
// beyond that, the fake asks for Content-Type application/json and the members each action needs.
// A refused request gets {"error": ...} with a non-200 status (401 for the signature, 400 for the
// rest) and is described in Problems().
//
// The small exchange behind it: pairs, tickers and books that a test sets; open orders that
// do_my_new_order adds (for a sub-account only, as CEX.IO takes API orders) and
// do_cancel_my_order closes; Fill() executes them. get_my_orders lists the open orders, the
// archive (orders in a final status, the latest taken first, a page at a time, from a required start
// within 365 days), or the one order an orderId or clientOrderId names. Scripting is ScriptedFake's,
// by the action's name ("do_my_new_order").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_http_server.h"
#include "support/scripted_fake.h"

namespace testsupport {

// 2017-12-01 15:00:00 UTC in milliseconds, the fake's time unless a test sets another.
inline constexpr std::int64_t kCurrentCexIoTimeMs = 1'512'140'400'000;

// One request as received.
struct FakeCurrentCexIoCall {
  std::string route;   // "rest-public" or "rest"
  std::string path;    // the action: "get_my_orders"
  FakeHeaders headers;
  std::string body;
  std::map<std::string, std::string> members;  // the body's members: strings' text, else JSON

  // The member `name` as members holds it; "" when absent.
  std::string Value(std::string_view name) const;
  bool Has(std::string_view name) const { return members.contains(std::string(name)); }
};

class FakeCurrentCexIo : public ScriptedFakeOf<FakeCurrentCexIoCall> {
 public:
  struct Credentials {
    std::string key;
    std::string secret;
  };

  // An order as the fake holds it; amounts and prices as texts.
  struct Order {
    std::string orderId;
    std::string clientOrderId;
    std::string accountId;
    std::string currency1;
    std::string currency2;
    std::string side;  // "BUY" or "SELL"
    std::string price;
    std::string requested;  // requestedAmountCcy1
    std::string executed = "0.00000000";
    std::string status = "NEW";
    std::int64_t created = 0;  // serverCreateTimestamp, ms
    std::int64_t updated = 0;  // lastUpdateTimestamp, ms; `created` while 0
  };

  using Call = FakeCurrentCexIoCall;

  explicit FakeCurrentCexIo(Credentials credentials = {});
  FakeCurrentCexIo(const FakeCurrentCexIo&) = delete;
  FakeCurrentCexIo& operator=(const FakeCurrentCexIo&) = delete;

  // The API base URL: "http://127.0.0.1:<port>/api/spot/".
  std::string BaseUrl() const;
  // The server's time, against which timestamps are checked, and when orders are made.
  void SetTime(std::int64_t ms);
  // From now on the server's time is the machine's, for a client on the system clock (the real
  // program).
  void FollowTheMachineClock();

  // --- The exchange ---
  // The get_pairs_info rows, as JSON objects (a default list of BTC-EUR and ETH-EUR at first).
  void SetPairs(std::vector<std::string> rows);
  void SetTicker(const std::string& pair, std::string last, std::string high);
  // The "data" of get_order_book for the pair.
  void SetOrderBook(const std::string& pair, std::string json);
  // Adds an open order and returns its id.
  std::string AddOpenOrder(const std::string& pair, const std::string& side, std::string price,
                           std::string amount);
  std::vector<Order> OpenOrders() const;
  // Every order in a final status, newest first.
  std::vector<Order> Archive() const;
  // Executes `amount` of the open order `id` (all of it when empty) at the server's time; an order
  // executed in full goes to the archive as FILLED. False when there is no such open order.
  bool Fill(const std::string& id, const std::string& amount = "");
  // Cancels the open order `id` as the user would on the website, at the server's time, with what
  // was executed of it kept. False when there is no such open order.
  bool Cancel(const std::string& id);
  // Puts `count` orders executed in full on the pair into the archive, older than every other.
  void AddFilled(const std::string& pair, int count);

  // {"error": text} with the status.
  static FakeResponse ErrorReply(const std::string& text, unsigned status = 400);
  // An order refused after it was read: HTTP 200 with "status": "REJECTED".
  static FakeResponse RejectedReply(int code, const std::string& reason);

 private:
  FakeResponse Handle(const FakeRequest& request);
  std::string Check(const FakeRequest& request, const Call& call, unsigned& status) const;
  FakeResponse Answer(const Call& call);
  FakeResponse NewOrder(const Call& call);
  FakeResponse CancelOrder(const Call& call);
  FakeResponse MyOrders(const Call& call) const;
  std::string OrderJson(const Order& order) const;
  // The server's time in milliseconds: now_, or the machine's.
  std::int64_t Now() const;

  Credentials credentials_;
  std::int64_t now_ = kCurrentCexIoTimeMs;
  bool machineClock_ = false;
  std::vector<std::string> pairs_;
  std::map<std::string, std::pair<std::string, std::string>> tickers_;
  std::map<std::string, std::string> books_;
  std::vector<Order> open_;
  std::vector<Order> archive_;  // newest first
  std::uint64_t nextOrderId_ = 1318485;
  HoldingServer server_;  // last: it stops, and its handler ends, before the state goes
};

}  // namespace testsupport
