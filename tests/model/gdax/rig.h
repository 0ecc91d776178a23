// The GDAX adapter wired to the fake GDAX, for the adapter tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/adapter_rig.h"
#include "gdax/client.h"
#include "gdax/endpoint.h"
#include "model/gdax/adapter.h"
#include "support/fake_gdax_rest.h"

namespace modeltest {

// Connects the GDAX adapter to a fake REST server, so that tests written against the shared rig
// interface can run on it. A test first sets the fake's state through the setters, then lets the
// adapter make its requests, and finally reads the outcome back through OpenOrders and Actions,
// which turn GDAX's strings and paths into neutral forms. The refusal methods arm one reply ahead
// of the call it answers and return the text the test should then find.
inline constexpr char kGdaxSecret[] = "ZGuehKRtywMcnNXlILPhd5Kbu7GccbM9VQPtWiSaYLR=";
inline constexpr char kGdaxKey[] = "a1b2c3d4e5f6a7b8";
inline constexpr char kGdaxPassphrase[] = "p4ssphr4se";

class GdaxRig : public RigOf<model::Gdax, testsupport::FakeGdaxRest> {
 public:
  GdaxRig()
      : RigOf({kGdaxSecret, kGdaxKey, kGdaxPassphrase}, gdax::kRestEndpoint, [](const std::string& url) {
          return model::ExchangeInfo{"GDAX", "https://www.gdax.com", {url, ""}, {}, "USA"};
        }) {}

  // Paired by position with Typed(): the first prompt is answered with the secret, the second with
  // the key, the third with the passphrase. Reordering one list means reordering the other.
  std::vector<std::string> Prompts() const override {
    return {"API secret", "API key", "GDAX passphrase"};
  }
  std::vector<std::string> Typed() const override {
    return {kGdaxSecret, kGdaxKey, kGdaxPassphrase};
  }
  std::string Market() const override { return "BTC-EUR"; }
  std::string OtherMarket() const override { return "ETH-EUR"; }
  std::string UnknownMarket() const override { return "XYZ-EUR"; }
  model::Client EmptyClient() const override {
    // The pointer has the GDAX client type but is null, so the value names its exchange while
    // holding no client.
    return model::Client{std::shared_ptr<gdax::GdaxClient>{}};
  }

  void SetTicker(const std::string& market, double last, double high) override {
    fake_.SetTicker(market, Text(last));
    fake_.SetHigh(market, testsupport::Fixed(high, 8));
  }
  // The fake lists no such product, which GDAX does not find.
  std::string RefuseUnknownMarket() override { return "NotFound"; }
  void SetBook(const std::string& market, const std::vector<Level>& bids,
               const std::vector<Level>& asks) override {
    fake_.SetBook(market, R"({"sequence": 3, "bids": )" + Side(bids) + R"(, "asks": )" +
                              Side(asks) + "}");
  }
  std::string AddOpen(const std::string& market, model::OrderSide side, Level order) override {
    // The returned id is the handle that Fill and RefuseNextCancel take.
    return fake_.AddOrder(market, side == model::OrderSide::Buy ? "buy" : "sell",
                          testsupport::Fixed(order.price, 8), testsupport::Fixed(order.size, 8));
  }
  // The "created_at" of the fake's orders.
  std::chrono::system_clock::time_point OpenedAt() const override {
    using namespace std::chrono;
    // Must equal the fake's stamp "2016-12-08T20:02:28.53864Z" to the microsecond: the fraction
    // .53864 s is 538640us, with a zero added.
    return sys_days{2016y / December / 8} + 20h + 2min + 28s + 538640us;
  }
  void Fill(const std::string& id) override { fake_.Fill(id); }
  std::string RefuseNextCancel(const std::string& id) override {
    // The id is part of the key, so a cancel of another order does not use up the refusal.
    fake_.OverrideOnce("DELETE /orders/" + id,
                       testsupport::FakeGdaxRest::ErrorReply(400, "Order already done"));
    return "Order already done";
  }
  std::string RefuseNextPlacement() override {
    fake_.OverrideOnce("POST /orders", testsupport::FakeGdaxRest::ErrorReply(400, "Insufficient funds"));
    return "Insufficient funds";
  }
  std::string RefuseNextOpenOrders() override {
    // The key carries no query, yet it answers a listing such as "GET /orders?status=open".
    fake_.OverrideOnce("GET /orders", testsupport::FakeGdaxRest::ErrorReply(400, "invalid signature"));
    return "invalid signature";
  }

  std::vector<FakeOrder> OpenOrders() const override {
    std::vector<FakeOrder> orders;
    for (const auto& o : fake_.OpenOrders()) {
      // The size reported is what is still open: an order of 0.5 with 0.2 filled counts as 0.3.
      orders.push_back({o.id, o.side == "buy" ? model::OrderSide::Buy : model::OrderSide::Sell,
                        testsupport::Number(o.price),
                        testsupport::Number(o.size) - testsupport::Number(o.filled)});
    }
    return orders;
  }
  std::vector<std::string> Actions() const override {
    std::vector<std::string> actions;
    for (const auto& call : fake_.Calls()) {
      const std::string request = call.method + " " + call.target;
      // Must come before the more general "GET /orders?" test, or one listing read over two pages
      // would count as two actions.
      if (request.starts_with("GET /orders?after=")) continue;  // a later page
      if (request.starts_with("GET /orders?")) {
        actions.push_back("open orders");
      } else if (request.starts_with("DELETE /orders/")) {
        actions.push_back("cancel " + call.target.substr(std::string("/orders/").size()));
      } else if (request == "POST /orders") {
        // The price is put before the size, whatever their order in the body.
        actions.push_back(Member(call.body, "side") + " " + Num(Member(call.body, "price")) + " " +
                          Num(Member(call.body, "size")));
      } else {
        // Other requests are kept word for word, so an unexpected call shows up in a test's
        // comparison.
        actions.push_back(request);
      }
    }
    return actions;
  }

 private:
  // The text of the string member `name` of a flat JSON object; "" when absent.
  static std::string Member(const std::string& json, const std::string& name) {
    // Matches only compact JSON with a quoted value; a space after the colon or a bare number
    // yields "". In {"side":"buy"} the head is found at 1 and is 8 long, so the value runs from 9
    // to the quote at 12.
    const std::string head = "\"" + name + "\":\"";
    const std::size_t at = json.find(head);
    if (at == std::string::npos) return "";
    const std::size_t from = at + head.size();
    return json.substr(from, json.find('"', from) - from);
  }
  // One side of a level-3 book in GDAX's shape: [["7000.4", "0.5", "<order id>"], ...].
  static std::string Side(const std::vector<Level>& levels) {
    return JsonList(levels, [](const Level& level) {
      // The order id is derived from the price, so levels of equal price share an id.
      return "[\"" + Text(level.price) + "\", \"" + Text(level.size) + "\", \"o" + Text(level.price) + "\"]";
    });
  }
};

}  // namespace modeltest
