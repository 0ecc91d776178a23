// The Bitstamp adapter speaking today's protocol, wired to the fake of today's Bitstamp, for the
// adapter tests: the same cases as BitstampRig, with today's prompts, replies and refusals.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bitstamp/api.h"
#include "bitstamp/endpoint.h"
#include "model/adapter_rig.h"
#include "model/bitstamp/adapter.h"
#include "support/fake_bitstamp_current.h"

namespace modeltest {

class BitstampCurrentRig : public RigOf<model::Bitstamp, testsupport::FakeCurrentBitstamp> {
 public:
  BitstampCurrentRig()
      : RigOf({"KEY", "SECRET"}, bitstamp::kRestEndpoint, [](const std::string& url) {
          return model::ExchangeInfo{"Bitstamp", "https://www.bitstamp.net", {url, ""}, {}, ""};
        }) {
    services_.api = net::ApiGeneration::current;
    // The fake's time is the rig clock's start, which moves a millisecond at every reading.
    fake_.SetTime(testsupport::kCurrentBitstampTimeMs);
  }

  // Today's protocol knows the account by its key: no customer ID.
  std::vector<std::string> Prompts() const override { return {"API key", "API secret"}; }
  std::vector<std::string> Typed() const override { return {"KEY", "SECRET"}; }
  std::string Market() const override { return "btceur"; }
  std::string OtherMarket() const override { return "etheur"; }
  std::string UnknownMarket() const override { return "etheur"; }
  model::Client EmptyClient() const override {
    return model::Client{std::shared_ptr<bitstamp::Api>{}};
  }

  void SetTicker(const std::string& market, double last, double high) override {
    fake_.SetTicker(market, testsupport::Fixed(last, 2), testsupport::Fixed(high, 2));
  }
  std::string RefuseUnknownMarket() override {
    fake_.Override("/ticker/" + UnknownMarket() + "/", testsupport::FakeCurrentBitstamp::ErrorReply(
                                                           R"("Invalid currency pair")", "", 404));
    return "Invalid currency pair";
  }
  void SetBook(const std::string& market, const std::vector<Level>& bids,
               const std::vector<Level>& asks) override {
    fake_.SetOrderBook(market,
                       R"({"timestamp": "1523543859", "microtimestamp": "1523543859123456",)"
                       R"( "bids": )" +
                           Side(bids) + R"(, "asks": )" + Side(asks) + "}");
  }
  std::string AddOpen(const std::string& market, model::OrderSide side, Level order) override {
    return fake_.AddOpenOrder(market, side == model::OrderSide::Buy ? 0 : 1,
                              testsupport::Fixed(order.price, 2),
                              testsupport::Fixed(order.size, 8));
  }
  // The adapter reads no time of an open order.
  std::chrono::system_clock::time_point OpenedAt() const override { return {}; }
  void Fill(const std::string& id) override { fake_.Fill(id); }
  std::string RefuseNextCancel(const std::string&) override {
    fake_.OverrideOnce("/cancel_order/", testsupport::FakeCurrentBitstamp::ErrorReply(
                                             R"({"__all__": ["Order not found."]})", "", 404));
    return "map[__all__:[Order not found.]]";
  }
  std::string RefuseNextPlacement() override {
    fake_.OverrideOnce(
        "/buy/" + Market() + "/",
        testsupport::FakeCurrentBitstamp::Raw(
            R"({"status": "error", "reason": {"__all__": ["You have only 0.00 EUR available.)"
            R"( Check your account balance for details."]}, "response_code": "400.009"})",
            400));
    return "map[__all__:[You have only 0.00 EUR available. Check your account balance for "
           "details.]]";
  }
  std::string RefuseNextOpenOrders() override {
    fake_.OverrideOnce(
        "/open_orders/" + Market() + "/",
        testsupport::FakeCurrentBitstamp::ErrorReply(R"("Invalid nonce")", "API0004", 403));
    return "Invalid nonce";
  }

  // Answers the next placements, in order, with `replies` instead of placing.
  void ScriptPlacements(const std::vector<testsupport::FakeResponse>& replies) {
    for (const auto& reply : replies) fake_.OverrideOnce("/buy/" + Market() + "/", reply);
  }
  // A placement reply that lacks some of the order record's members.
  static testsupport::FakeResponse LeanPlacementReply() {
    return testsupport::FakeCurrentBitstamp::Raw(
        R"({"id": "1", "type": "0", "price": "6900", "amount": "0.01"})");
  }

  std::vector<FakeOrder> OpenOrders() const override {
    std::vector<FakeOrder> orders;
    for (const auto& o : fake_.OpenOrders()) {
      orders.push_back({o.id, o.type == 0 ? model::OrderSide::Buy : model::OrderSide::Sell,
                        testsupport::Number(o.price), testsupport::Number(o.amount)});
    }
    return orders;
  }
  // Every request, the trades look-up included: today's open orders say what each was placed
  // for, so the ladder never needs the trades.
  std::vector<std::string> Actions() const override {
    std::vector<std::string> actions;
    for (const auto& call : fake_.Calls()) {
      if (call.path.starts_with("/open_orders/")) {
        actions.push_back("open orders");
      } else if (call.path == "/cancel_order/") {
        actions.push_back("cancel " + call.Value("id"));
      } else if (call.path.starts_with("/buy/") || call.path.starts_with("/sell/")) {
        actions.push_back(call.path.substr(1, call.path.find('/', 1) - 1) + " " +
                          Num(call.Value("price")) + " " + Num(call.Value("amount")));
      } else {
        actions.push_back(call.path);
      }
    }
    return actions;
  }

 private:
  static std::string Side(const std::vector<Level>& levels) {
    return JsonList(levels, [](const Level& level) {
      return "[\"" + Text(level.price) + "\", \"" + Text(level.size) + "\"]";
    });
  }
};

}  // namespace modeltest
