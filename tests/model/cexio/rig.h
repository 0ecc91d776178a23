// The CEX.IO adapter wired to the fake CEX.IO, for the adapter tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/adapter_rig.h"
#include "cexio/api.h"
#include "cexio/endpoint.h"
#include "model/cexio/adapter.h"
#include "support/fake_cexio.h"

namespace modeltest {

// Lets the shared adapter tests drive the real adapter against a fake exchange and check what
// reached it. Tests name markets as "BTC-EUR"; each method turns that into the form the fake
// needs, a slash-joined key, two separate symbols or a colon-joined name in a book reply. Setup
// methods change the fake's state, and the refusal methods queue a one-time error and return the
// text it carries, so it must be queued before the call it is meant for. Afterwards the open
// orders and recorded requests are translated back into the rig's common terms for comparison.
class CexIoRig : public RigOf<model::CexIo, testsupport::FakeCexIo> {
 public:
  CexIoRig()
      : RigOf({"KEY", "SECRET", "up123"}, cexio::kRestEndpoint, [](const std::string& url) {
          return model::ExchangeInfo{"CexIo", "https://cex.io", {url, ""}, {}, ""};
        }) {}

  std::vector<std::string> Prompts() const override {
    return {"API key", "API secret", "CEX.IO username"};
  }
  // Answers in the order of the prompts, equal to the credentials the constructor gives the fake;
  // change them in both places together.
  std::vector<std::string> Typed() const override { return {"KEY", "SECRET", "up123"}; }
  std::string Market() const override { return "BTC-EUR"; }
  std::string OtherMarket() const override { return "ETH-EUR"; }
  std::string UnknownMarket() const override { return "XRP-EUR"; }
  model::Client EmptyClient() const override {
    // A client of the right type that holds a null Api pointer.
    return model::Client{std::shared_ptr<cexio::Api>{}};
  }

  void SetTicker(const std::string& market, double last, double high) override {
    fake_.SetTicker(Pair(market), Text(last), Text(high));
  }
  // The fake lists no XRP pair, which CEX.IO refuses.
  std::string RefuseUnknownMarket() override { return "Invalid Symbols Pair"; }
  void SetBook(const std::string& market, const std::vector<Level>& bids,
               const std::vector<Level>& asks) override {
    // The reply names the pair with a colon, "BTC:EUR", while the key it is stored under has a
    // slash, "BTC/EUR".
    fake_.SetOrderBook(Pair(market), R"({"timestamp": 1513173506, "bids": )" + Side(bids) +
                                         R"(, "asks": )" + Side(asks) + R"(, "pair": ")" +
                                         market.substr(0, 3) + ":" + market.substr(4) + R"("})");
  }
  std::string AddOpen(const std::string& market, model::OrderSide side, Level order) override {
    return fake_.AddOpenOrder(market.substr(0, 3), market.substr(4),
                              side == model::OrderSide::Buy ? "buy" : "sell", Text(order.price),
                              testsupport::Fixed(order.size, 8));
  }
  // CEX.IO's open orders carry no time the adapter reads.
  std::chrono::system_clock::time_point OpenedAt() const override { return {}; }
  void Fill(const std::string& id) override { fake_.Fill(id); }
  std::string RefuseNextCancel(const std::string&) override {
    // The cancel path carries no order id, which travels in the body, so this refusal meets the
    // next cancel whichever order it names.
    fake_.OverrideOnce("cancel_order/", testsupport::FakeCexIo::ErrorReply("Error: Order not found"));
    return "Error: Order not found";
  }
  std::string RefuseNextPlacement() override {
    // The path includes the pair, so only a placement on Market() is refused.
    fake_.OverrideOnce("place_order/" + Pair(Market()),
                       testsupport::FakeCexIo::ErrorReply(
                           "Error: Place order error: Insufficient funds."));
    return "Error: Place order error: Insufficient funds.";
  }
  std::string RefuseNextOpenOrders() override {
    fake_.OverrideOnce("open_orders/" + Pair(Market()),
                       testsupport::FakeCexIo::ErrorReply("Nonce must be incremented"));
    return "Nonce must be incremented";
  }

  // Answers the next placements, in order, with `replies` instead of placing.
  void ScriptPlacements(const std::vector<testsupport::FakeResponse>& replies) {
    for (const auto& reply : replies) fake_.OverrideOnce("place_order/" + Pair(Market()), reply);
  }
  // A placement reply that lacks some of the order record's members.
  static testsupport::FakeResponse LeanPlacementReply() {
    return testsupport::FakeCexIo::Raw(R"({"id": "1", "type": "buy", "price": "6900", "amount": "1"})");
  }

  // Amounts are passed on as the fake holds them, with nothing subtracted for an executed part.
  std::vector<FakeOrder> OpenOrders() const override {
    std::vector<FakeOrder> orders;
    for (const auto& o : fake_.OpenOrders()) {
      orders.push_back({o.id, o.type == "buy" ? model::OrderSide::Buy : model::OrderSide::Sell,
                        testsupport::Number(o.price), testsupport::Number(o.amount)});
    }
    return orders;
  }
  // Keeps the order of the requests. A buy of 0.01 at 6900 reads "buy 6900 0.01", price first; the
  // pair is dropped from placements and open-order readings.
  std::vector<std::string> Actions() const override {
    std::vector<std::string> actions;
    for (const auto& call : fake_.Calls()) {
      if (call.path.starts_with("open_orders/")) {
        actions.push_back("open orders");
      } else if (call.path == "cancel_order/") {
        actions.push_back("cancel " + call.Value("id"));
      } else if (call.path.starts_with("place_order/")) {
        actions.push_back(call.Value("type") + " " + Num(call.Value("price")) + " " +
                          Num(call.Value("amount")));
      } else {
        // Other requests stay in the list under their raw path, so an unexpected one shows up in a
        // comparison.
        actions.push_back(call.path);
      }
    }
    return actions;
  }

 private:
  // "BTC-EUR" -> "BTC/EUR", as the fake keys its pairs.
  static std::string Pair(const std::string& market) {
    // Works only for a three-letter first symbol: "DASH-EUR" would become "DAS/-EUR".
    return market.substr(0, 3) + "/" + market.substr(4);
  }
  // One side of a book in CEX.IO's shape: [[7000.4, 0.5], ...].
  static std::string Side(const std::vector<Level>& levels) {
    return JsonList(levels, [](const Level& level) {
      return "[" + Text(level.price) + ", " + Text(level.size) + "]";
    });
  }
};

}  // namespace modeltest
