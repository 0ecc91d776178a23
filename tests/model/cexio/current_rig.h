// The CEX.IO adapter speaking today's protocol (Spot Trading), wired to the fake of today's
// CEX.IO, for the adapter tests: the same cases as CexIoRig, with today's prompts, replies and
// refusals.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cexio/api.h"
#include "cexio/endpoint.h"
#include "model/adapter_rig.h"
#include "model/cexio/adapter.h"
#include "support/fake_cexio_current.h"

namespace modeltest {

class CexIoCurrentRig : public RigOf<model::CexIo, testsupport::FakeCurrentCexIo> {
 public:
  CexIoCurrentRig()
      : RigOf({"KEY", "SECRET"}, cexio::kRestEndpoint, [](const std::string& url) {
          return model::ExchangeInfo{"CexIo", "https://cex.io", {url, ""}, {}, ""};
        }) {
    services_.api = net::ApiGeneration::current;
    // The fake's time is the rig clock's start, which moves a millisecond at every reading.
    fake_.SetTime(testsupport::kCurrentCexIoTimeMs);
  }

  // Today's protocol knows the user by the key, and takes API orders only for a sub-account.
  std::vector<std::string> Prompts() const override {
    return {"API key", "API secret", "CEX.IO sub-account"};
  }
  std::vector<std::string> Typed() const override { return {"KEY", "SECRET", "sub1"}; }
  std::string Market() const override { return "BTC-EUR"; }
  std::string OtherMarket() const override { return "ETH-EUR"; }
  std::string UnknownMarket() const override { return "XRP-EUR"; }
  model::Client EmptyClient() const override {
    return model::Client{std::shared_ptr<cexio::Api>{}};
  }

  void SetTicker(const std::string& market, double last, double high) override {
    fake_.SetTicker(market, Text(last), Text(high));
  }
  // The fake has no ticker of an XRP pair, which it refuses.
  std::string RefuseUnknownMarket() override { return "Unknown pair"; }
  void SetBook(const std::string& market, const std::vector<Level>& bids,
               const std::vector<Level>& asks) override {
    fake_.SetOrderBook(market, R"({"timestamp":"1512140400000","currency1":")" +
                                   market.substr(0, 3) + R"(","currency2":")" +
                                   market.substr(4) + R"(","bids":)" + Side(bids) +
                                   R"(,"asks":)" + Side(asks) + "}");
  }
  std::string AddOpen(const std::string& market, model::OrderSide side, Level order) override {
    return fake_.AddOpenOrder(market, side == model::OrderSide::Buy ? "BUY" : "SELL",
                              Text(order.price), testsupport::Fixed(order.size, 8));
  }
  // The adapter reads no time of an open order.
  std::chrono::system_clock::time_point OpenedAt() const override { return {}; }
  void Fill(const std::string& id) override { fake_.Fill(id); }
  std::string RefuseNextCancel(const std::string&) override {
    fake_.OverrideOnce("do_cancel_my_order",
                       testsupport::FakeCurrentCexIo::ErrorReply("Order not found"));
    return "Order not found";
  }
  // An order that CEX.IO reads and then rejects, with HTTP 200.
  std::string RefuseNextPlacement() override {
    fake_.OverrideOnce("do_my_new_order",
                       testsupport::FakeCurrentCexIo::RejectedReply(405, "Insufficient funds"));
    return "Insufficient funds";
  }
  std::string RefuseNextOpenOrders() override {
    fake_.OverrideOnce("get_my_orders",
                       testsupport::FakeCurrentCexIo::ErrorReply("Authorization Failed", 401));
    return "Authorization Failed";
  }

  // Answers the next placements, in order, with `replies` instead of placing.
  void ScriptPlacements(const std::vector<testsupport::FakeResponse>& replies) {
    for (const auto& reply : replies) fake_.OverrideOnce("do_my_new_order", reply);
  }
  // A placement reply that lacks some of the order record's members.
  static testsupport::FakeResponse LeanPlacementReply() {
    return testsupport::FakeCurrentCexIo::Raw(
        R"({"ok":"ok","data":{"orderId":"1","side":"BUY","price":"6900","requestedAmountCcy1":"0.01"}})");
  }

  std::vector<FakeOrder> OpenOrders() const override {
    std::vector<FakeOrder> orders;
    for (const auto& o : fake_.OpenOrders()) {
      orders.push_back({o.orderId, o.side == "BUY" ? model::OrderSide::Buy : model::OrderSide::Sell,
                        testsupport::Number(o.price),
                        testsupport::Number(o.requested) - testsupport::Number(o.executed)});
    }
    return orders;
  }
  std::vector<std::string> Actions() const override {
    std::vector<std::string> actions;
    for (const auto& call : fake_.Calls()) {
      if (call.path == "get_my_orders" && call.Value("archived") != "true") {
        actions.push_back("open orders");
      } else if (call.path == "do_cancel_my_order") {
        actions.push_back("cancel " + call.Value("orderId"));
      } else if (call.path == "do_my_new_order") {
        actions.push_back((call.Value("side") == "BUY" ? "buy " : "sell ") +
                          Num(call.Value("price")) + " " + Num(call.Value("amountCcy1")));
      } else {
        actions.push_back(call.path);
      }
    }
    return actions;
  }

 private:
  // One side of a book in today's shape: [["7000.4", "0.5"], ...].
  static std::string Side(const std::vector<Level>& levels) {
    return JsonList(levels, [](const Level& level) {
      return "[\"" + Text(level.price) + "\", \"" + Text(level.size) + "\"]";
    });
  }
};

}  // namespace modeltest
