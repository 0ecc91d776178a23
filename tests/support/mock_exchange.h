// A gmock Exchange for the exchange-neutral commands, and an exchange table that hands it out.
#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/exchange.h"
#include "model/exchanges.h"

namespace testsupport {

class MockExchange : public model::Exchange {
 public:
  explicit MockExchange(std::string name = "Bitstamp") {
    info_.Name = std::move(name);
    ON_CALL(*this, GetInfo()).WillByDefault(::testing::ReturnRef(info_));
  }

  MOCK_METHOD(net::Status, Buy, (const model::Client&, const std::string&, model::Book&, double),
              (override));
  MOCK_METHOD(net::Result<double>, Get24hHigh, (const std::string&), (override));
  MOCK_METHOD(net::Result<model::Book>, GetBook,
              (const model::Client&, const std::string&, model::BookSide, double), (override));
  MOCK_METHOD(net::Result<model::Client>, GetClient, (bool), (override));
  MOCK_METHOD(net::Result<model::Orders>, GetClosed, (const model::Client&, const std::string&),
              (override));
  MOCK_METHOD(const model::ExchangeInfo&, GetInfo, (), (const, override));
  MOCK_METHOD(std::vector<model::Market>, GetMarkets, (), (override));
  MOCK_METHOD(net::Result<model::Orders>, GetOpened, (const model::Client&, const std::string&),
              (override));
  MOCK_METHOD(int, GetPrec, (const model::Client&, const std::string&), (override));
  MOCK_METHOD(net::Result<double>, GetTicker, (const std::string&), (override));
  MOCK_METHOD(bool, IsMarket, (const std::string&), (override));
  MOCK_METHOD(net::Result<std::string>, Order, (const model::Client&, const model::Order&),
              (override));
  MOCK_METHOD(net::Status, Sell,
              (double, const model::Markets&, std::int64_t, bool, const model::CatchUp&),
              (override));

 private:
  model::ExchangeInfo info_;
};

// Passes every call on to a mock that the test owns, so that the table may own this one.
class ForwardingExchange : public model::Exchange {
 public:
  explicit ForwardingExchange(model::Exchange& to) : to_(to) {}

  net::Status Buy(const model::Client& c, const std::string& m, model::Book& b, double s) override {
    return to_.Buy(c, m, b, s);
  }
  net::Result<double> Get24hHigh(const std::string& m) override { return to_.Get24hHigh(m); }
  net::Result<model::Book> GetBook(const model::Client& c, const std::string& m,
                                   model::BookSide side, double agg) override {
    return to_.GetBook(c, m, side, agg);
  }
  net::Result<model::Client> GetClient(bool p) override { return to_.GetClient(p); }
  net::Result<model::Orders> GetClosed(const model::Client& c, const std::string& m) override {
    return to_.GetClosed(c, m);
  }
  const model::ExchangeInfo& GetInfo() const override { return to_.GetInfo(); }
  std::vector<model::Market> GetMarkets() override { return to_.GetMarkets(); }
  net::Result<model::Orders> GetOpened(const model::Client& c, const std::string& m) override {
    return to_.GetOpened(c, m);
  }
  int GetPrec(const model::Client& c, const std::string& m) override { return to_.GetPrec(c, m); }
  net::Result<double> GetTicker(const std::string& m) override { return to_.GetTicker(m); }
  bool IsMarket(const std::string& n) override { return to_.IsMarket(n); }
  net::Result<std::string> Order(const model::Client& c, const model::Order& o) override {
    return to_.Order(c, o);
  }
  net::Status Sell(double mult, const model::Markets& hold, std::int64_t level, bool sandbox,
                   const model::CatchUp& catchUp) override {
    return to_.Sell(mult, hold, level, sandbox, catchUp);
  }

 private:
  model::Exchange& to_;
};

// A table holding one exchange that forwards to `mock`.
inline model::Exchanges TableOf(model::Exchange& mock) {
  model::Exchanges table;
  table.push_back(std::make_unique<ForwardingExchange>(mock));
  return table;
}

}  // namespace testsupport
