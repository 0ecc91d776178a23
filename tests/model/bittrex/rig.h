// The Bittrex adapter wired to the fake Bittrex, for the adapter tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/adapter_rig.h"
#include "bittrex/client.h"
#include "bittrex/endpoint.h"
#include "model/bittrex/adapter.h"
#include "support/fake_bittrex.h"

namespace modeltest {

class BittrexRig : public RigOf<model::Bittrex, testsupport::FakeBittrex> {
 public:
  BittrexRig()
      : RigOf({"k3yBx7", "s3cretBx9"}, bittrex::kRestEndpoint, [](const std::string& url) {
          return model::ExchangeInfo{"Bittrex", "https://bittrex.com", {url, ""}, {}, "USA"};
        }) {}

  std::vector<std::string> Prompts() const override { return {"API key", "API secret"}; }
  std::vector<std::string> Typed() const override { return {"k3yBx7", "s3cretBx9"}; }
  std::string Market() const override { return "BTC-LTC"; }
  std::string OtherMarket() const override { return "BTC-ETH"; }
  std::string UnknownMarket() const override { return "BTC-XXX"; }
  model::Client EmptyClient() const override {
    return model::Client{std::shared_ptr<bittrex::BittrexClient>{}};
  }

  void SetTicker(const std::string& market, double last, double high) override {
    fake_.SetTicker(market, Text(last), Text(high));
  }
  std::string RefuseUnknownMarket() override {
    fake_.Override("public/getticker", testsupport::FakeBittrex::Refusal("INVALID_MARKET"));
    fake_.Override("public/getmarketsummary", testsupport::FakeBittrex::Refusal("INVALID_MARKET"));
    return "INVALID_MARKET";
  }
  void SetBook(const std::string& market, const std::vector<Level>& bids,
               const std::vector<Level>& asks) override {
    fake_.SetOrderBook(market, "buy", Side(bids));
    fake_.SetOrderBook(market, "sell", Side(asks));
  }
  std::string AddOpen(const std::string& market, model::OrderSide side, Level order) override {
    return fake_.AddOpenOrder(market, side == model::OrderSide::Buy ? "LIMIT_BUY" : "LIMIT_SELL",
                              testsupport::Fixed(order.size, 8),
                              testsupport::Fixed(order.price, 8));
  }
  // The "Opened" the fake gives the orders added to it.
  std::chrono::system_clock::time_point OpenedAt() const override {
    using namespace std::chrono;
    return sys_days{2014y / July / 9} + 3h + 55min + 48s + 770ms;
  }
  void Fill(const std::string& id) override { fake_.Fill(id); }
  std::string RefuseNextCancel(const std::string&) override {
    fake_.OverrideOnce("market/cancel", testsupport::FakeBittrex::Refusal("ORDER_NOT_OPEN"));
    return "ORDER_NOT_OPEN";
  }
  std::string RefuseNextPlacement() override {
    fake_.OverrideOnce("market/buylimit", testsupport::FakeBittrex::Refusal("INSUFFICIENT_FUNDS"));
    return "INSUFFICIENT_FUNDS";
  }
  std::string RefuseNextOpenOrders() override {
    fake_.OverrideOnce("market/getopenorders", testsupport::FakeBittrex::Refusal("NONCE_USED"));
    return "NONCE_USED";
  }

  std::vector<FakeOrder> OpenOrders() const override {
    std::vector<FakeOrder> orders;
    for (const auto& o : fake_.OpenOrders()) {
      orders.push_back({o.uuid, o.type == "LIMIT_BUY" ? model::OrderSide::Buy : model::OrderSide::Sell,
                        testsupport::Number(o.limit), testsupport::Number(o.remaining)});
    }
    return orders;
  }
  std::vector<std::string> Actions() const override {
    std::vector<std::string> actions;
    for (const auto& call : fake_.Calls()) {
      if (call.path == "market/getopenorders") {
        actions.push_back("open orders");
      } else if (call.path == "market/cancel") {
        actions.push_back("cancel " + call.Value("uuid"));
      } else if (call.path == "market/buylimit" || call.path == "market/selllimit") {
        actions.push_back(std::string(call.path == "market/buylimit" ? "buy " : "sell ") +
                          Num(call.Value("rate")) + " " + Num(call.Value("quantity")));
      } else {
        actions.push_back(call.path);
      }
    }
    return actions;
  }

 private:
  // One side of a book in Bittrex's shape: [{"Quantity": 0.5, "Rate": 7000.4}, ...].
  static std::string Side(const std::vector<Level>& levels) {
    return JsonList(levels, [](const Level& level) {
      return R"({"Quantity": )" + Text(level.size) + R"(, "Rate": )" + Text(level.price) + "}";
    });
  }
};

}  // namespace modeltest
