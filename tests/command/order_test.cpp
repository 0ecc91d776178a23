// The order command places one limit order exactly as typed, or with --multiplier at the
// multiplied price brought to the market's precision, and prints the exchange's record.
#include "command/order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command/command_fixture.h"

namespace {

using ::testing::_;
using ::testing::Field;
using ::testing::InSequence;
using ::testing::Return;
using testsupport::CommandFixture;

class OrderRun : public CommandFixture {
 protected:
  OrderRun() {
    ON_CALL(mock, GetClient(false)).WillByDefault(Return(model::Client(std::string("public"))));
    ON_CALL(mock, GetClient(true)).WillByDefault([this](bool) -> net::Result<model::Client> {
      auto key = services.prompt("API key");
      if (!key) return net::Fail(key.error());
      return model::Client(std::string("private"));
    });
    ON_CALL(mock, GetPrec(_, _)).WillByDefault(Return(2));
  }

  model::Order placed;
};

TEST_F(OrderRun, PlacesThePriceAsTypedWithoutAMultiplier) {
  EXPECT_CALL(mock, GetClient(false)).Times(0);
  EXPECT_CALL(mock, GetClient(true));
  EXPECT_CALL(mock, GetPrec(_, _)).Times(0);
  EXPECT_CALL(mock, Order(_, _))
      .WillOnce([this](const model::Client& client, const model::Order& order) {
        EXPECT_EQ(std::any_cast<std::string>(client), "private");
        placed = order;
        return net::Result<std::string>(R"({"id":"42","price":"6500.123"})");
      });
  EXPECT_EQ(
      Run<command::OrderCommand>("order", {"--exchange=Bitstamp", "--side=buy", "--market=BTC-EUR",
                                           "--size=0.5", "--price=6500.123"}),
      0);
  EXPECT_EQ(placed.Side, model::OrderSide::Buy);
  EXPECT_EQ(placed.Market, "BTC-EUR");
  EXPECT_EQ(placed.Size, 0.5);
  EXPECT_EQ(placed.Price, 6500.123);
  EXPECT_EQ(placed.CreatedAt, model::Order{}.CreatedAt);
  EXPECT_EQ(out.str(), "{\"id\":\"42\",\"price\":\"6500.123\"}\n");
  EXPECT_EQ(prompted, std::vector<std::string>{"API key"});
}

TEST_F(OrderRun, AMultiplierPricesAtTheMarketsPrecision) {
  struct Case {
    std::string price, multiplier;
    double expected;
  };
  for (const Case& c :
       {Case{"6500", "1.05", 6825}, Case{"6500.123", "1.0", 6500.12}, Case{"0.125", "1", 0.12}}) {
    InSequence order;
    EXPECT_CALL(mock, GetClient(false));
    EXPECT_CALL(mock, GetPrec(_, "ETH-EUR"));
    EXPECT_CALL(mock, GetClient(true));
    EXPECT_CALL(mock, Order(_, Field(&model::Order::Price, c.expected)))
        .WillOnce(Return(std::string("{}")));
    EXPECT_EQ(Run<command::OrderCommand>(
                  "order", {"--exchange=Bitstamp", "--side=sell", "--market=ETH-EUR", "--size=1",
                            "--price=" + c.price, "--multiplier=" + c.multiplier}),
              0)
        << c.price << " x " << c.multiplier;
    ::testing::Mock::VerifyAndClearExpectations(&mock);
  }
}

TEST_F(OrderRun, ErrorsOfTheClientAndTheOrderEndTheCommand) {
  EXPECT_CALL(mock, GetClient(true)).WillOnce(Return(net::Fail("end of input")));
  EXPECT_CALL(mock, Order(_, _)).Times(0);
  const std::vector<std::string> args{"--exchange=Bitstamp", "--side=buy", "--market=BTC-EUR",
                                      "--size=1", "--price=1"};
  EXPECT_EQ(Run<command::OrderCommand>("order", args), 1);
  EXPECT_EQ(ErrorMessage(), "end of input");

  EXPECT_CALL(mock, GetClient(true)).WillOnce(Return(model::Client(1)));
  EXPECT_CALL(mock, Order(_, _)).WillOnce(Return(net::Fail("Insufficient funds")));
  EXPECT_EQ(Run<command::OrderCommand>("order", args), 1);
  EXPECT_EQ(ErrorMessage(), "Insufficient funds");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
