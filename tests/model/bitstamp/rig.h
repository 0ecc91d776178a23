// The Bitstamp adapter wired to the fake Bitstamp, for the adapter tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/adapter_rig.h"
#include "bitstamp/api.h"
#include "bitstamp/endpoint.h"
#include "model/bitstamp/adapter.h"
#include "support/fake_bitstamp.h"

namespace modeltest {

// Translates between the shared cases, which speak in doubles, sides and levels, and a fake that
// speaks Bitstamp's paths and number texts. Setters format values on the way in, and OpenOrders()
// and Actions() turn the fake's orders and recorded calls back into shared words. The refusals put
// an error reply on a path and return the message the adapter should make of it, so reply and
// returned text have to change together. The rig keeps no state of its own: fake, services and
// adapter live in the bases.
class BitstampRig : public RigOf<model::Bitstamp, testsupport::FakeBitstamp> {
 public:
  // The fake is given the same three texts that Typed() returns; if they differed, the private
  // client would not match the fake's user.
  BitstampRig()
      : RigOf({"KEY", "SECRET", "123456"}, bitstamp::kRestEndpoint, [](const std::string& url) {
          return model::ExchangeInfo{"Bitstamp", "https://www.bitstamp.net", {url, ""}, {}, ""};
        }) {}

  std::vector<std::string> Prompts() const override {
    return {"API key", "API secret", "Bitstamp customer ID"};
  }
  // The prompt hands out answers by position and ignores the name asked for, so this order has to
  // match Prompts().
  std::vector<std::string> Typed() const override { return {"KEY", "SECRET", "123456"}; }
  std::string Market() const override { return "btceur"; }
  std::string OtherMarket() const override { return "etheur"; }
  // The same name as OtherMarket(). It counts as unknown only once RefuseUnknownMarket() has run,
  // and from then on its ticker stays refused for this rig.
  std::string UnknownMarket() const override { return "etheur"; }
  model::Client EmptyClient() const override {
    // The pointer has the type the adapter works with but is null, which differs from a client
    // holding some other type.
    return model::Client{std::shared_ptr<bitstamp::Api>{}};
  }

  void SetTicker(const std::string& market, double last, double high) override {
    // Prices are cut to two decimals, so 6999.6 reaches the fake as "6999.60".
    fake_.SetTicker(market, testsupport::Fixed(last, 2), testsupport::Fixed(high, 2));
  }
  std::string RefuseUnknownMarket() override {
    fake_.Override("/ticker/" + UnknownMarket() + "/",
                   testsupport::FakeBitstamp::ErrorReply(R"("Invalid currency pair")"));
    return "Invalid currency pair";
  }
  void SetBook(const std::string& market, const std::vector<Level>& bids,
               const std::vector<Level>& asks) override {
    fake_.SetOrderBook(market, R"({"timestamp": "1523543859", "bids": )" + Side(bids) +
                                   R"(, "asks": )" + Side(asks) + "}");
  }
  std::string AddOpen(const std::string& market, model::OrderSide side, Level order) override {
    // Any side other than Buy is stored as type 1, a sale. Two decimals suit euro prices, but one
    // such as 0.00012962 would become 0.00.
    return fake_.AddOpenOrder(market, side == model::OrderSide::Buy ? 0 : 1,
                              testsupport::Fixed(order.price, 2),
                              testsupport::Fixed(order.size, 8));
  }
  // Bitstamp's open orders carry no time the adapter reads.
  std::chrono::system_clock::time_point OpenedAt() const override { return {}; }
  void Fill(const std::string& id) override { fake_.Fill(id); }
  // The id is ignored: the cancel path is the same for every order, so the next cancellation is
  // refused whichever order it names.
  std::string RefuseNextCancel(const std::string&) override {
    fake_.OverrideOnce("/cancel_order/",
                       testsupport::FakeBitstamp::ErrorReply(R"("Order not found")"));
    return "Order not found";
  }
  std::string RefuseNextPlacement() override {
    // Bound to the buy path of Market(): a sale or an order in another market goes through and
    // leaves the refusal waiting.
    fake_.OverrideOnce("/buy/" + Market() + "/",
                       testsupport::FakeBitstamp::ErrorReply(
                           R"({"__all__": ["You have only 0.00 EUR available."]})"));
    return "map[__all__:[You have only 0.00 EUR available.]]";
  }
  std::string RefuseNextOpenOrders() override {
    // Likewise only a read for Market() meets this refusal.
    fake_.OverrideOnce("/open_orders/" + Market() + "/",
                       testsupport::FakeBitstamp::ErrorReply(R"("Invalid nonce")"));
    return "Invalid nonce";
  }

  // Answers the next placements, in order, with `replies` instead of placing.
  void ScriptPlacements(const std::vector<testsupport::FakeResponse>& replies) {
    // Each reply serves one placement, and the placements after the last reply reach the fake
    // normally.
    for (const auto& reply : replies) fake_.OverrideOnce("/buy/" + Market() + "/", reply);
  }
  // A placement reply that lacks some of the order record's members.
  static testsupport::FakeResponse LeanPlacementReply() {
    // The datetime and currency_pair of a full record are absent.
    return testsupport::FakeBitstamp::Raw(R"({"id": "1", "type": "0", "price": "6900", "amount": "0.01"})");
  }

  std::vector<FakeOrder> OpenOrders() const override {
    std::vector<FakeOrder> orders;
    for (const auto& o : fake_.OpenOrders()) {
      orders.push_back({o.id, o.type == 0 ? model::OrderSide::Buy : model::OrderSide::Sell,
                        testsupport::Number(o.price), testsupport::Number(o.amount)});
    }
    return orders;
  }
  std::vector<std::string> Actions() const override {
    std::vector<std::string> actions;
    for (const auto& call : fake_.Calls()) {
      if (call.path.starts_with("/user_transactions/")) {
        // A look-up before a cancel, not an action on the orders.
        continue;
      }
      if (call.path.starts_with("/open_orders/")) {
        actions.push_back("open orders");
      } else if (call.path == "/cancel_order/") {
        actions.push_back("cancel " + call.Value("id"));
      } else if (call.path.starts_with("/buy/") || call.path.starts_with("/sell/")) {
        // In "/buy/btceur/" the second slash is at index 4, so substr(1, 3) gives "buy". Num drops
        // trailing zeros, so a price of "6900.00" and an amount of "0.01000000" read "buy 6900
        // 0.01".
        actions.push_back(call.path.substr(1, call.path.find('/', 1) - 1) + " " +
                          Num(call.Value("price")) + " " + Num(call.Value("amount")));
      } else {
        actions.push_back(call.path);
      }
    }
    return actions;
  }

 private:
  // One side of a book in Bitstamp's shape: [["7000.40", "0.5"], ...].
  static std::string Side(const std::vector<Level>& levels) {
    // Both numbers are quoted, as the exchange sends them, and an empty side becomes "[]".
    return JsonList(levels, [](const Level& level) {
      return "[\"" + Text(level.price) + "\", \"" + Text(level.size) + "\"]";
    });
  }
};

}  // namespace modeltest
