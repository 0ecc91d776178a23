// profits sums, per market, what the executed sells earned over their buy price (the sell price
// divided by the multiplier); sell hands its checked options to the exchange's sell loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "command/command_fixture.h"
#include "command/profits.h"
#include "command/sell.h"

namespace {

using ::testing::_;
using ::testing::Return;
using testsupport::CommandFixture;

model::Order Executed(model::OrderSide side, double size, double price) {
  return model::Order{side, "", size, price, {}};
}

class ProfitsRun : public CommandFixture {
 protected:
  ProfitsRun() {
    ON_CALL(mock, GetClient(true)).WillByDefault(Return(model::Client(std::string("private"))));
    ON_CALL(mock, GetPrec(_, _)).WillByDefault(Return(2));
    ON_CALL(mock, GetMarkets())
        .WillByDefault(Return(
            std::vector<model::Market>{{"BTC-EUR", model::Currency::BTC, model::Currency::EUR},
                                       {"ETH-BTC", model::Currency::ETH, model::Currency::BTC},
                                       {"XYZ-ABC", model::Currency::None, model::Currency::None}}));
  }
};

TEST_F(ProfitsRun, SumsTheSellsOfEveryMarket) {
  using model::OrderSide;
  EXPECT_CALL(mock, GetClosed(_, "BTC-EUR"))
      .WillOnce(Return(
          model::Orders{Executed(OrderSide::Sell, 2, 105), Executed(OrderSide::Buy, 7, 100)}));
  EXPECT_CALL(mock, GetClosed(_, "ETH-BTC"))
      .WillOnce(Return(model::Orders{Executed(OrderSide::Buy, 1, 0.05)}));
  EXPECT_CALL(mock, GetClosed(_, "XYZ-ABC"))
      .WillOnce(Return(
          model::Orders{Executed(OrderSide::Sell, 1, 2.1), Executed(OrderSide::None, 1, 99)}));
  EXPECT_EQ(Run<command::ProfitsCommand>("profits", {"--exchange=Bitstamp"}), 0);
  EXPECT_EQ(out.str(), R"([{"market":"BTC-EUR","profit":10,"currency":"EUR"},)"
                       R"({"market":"XYZ-ABC","profit":0.1,"currency":""}])"
                       "\n");
}

TEST_F(ProfitsRun, TheMultiplierSetsTheBuyPrice) {
  EXPECT_CALL(mock, GetClosed(_, "BTC-EUR"))
      .WillOnce(Return(model::Orders{Executed(model::OrderSide::Sell, 2, 105)}));
  EXPECT_CALL(mock, GetClosed(_, "ETH-BTC")).WillOnce(Return(model::Orders{}));
  EXPECT_CALL(mock, GetClosed(_, "XYZ-ABC")).WillOnce(Return(model::Orders{}));
  EXPECT_EQ(Run<command::ProfitsCommand>("profits", {"--exchange=Bitstamp", "--multiplier=1.10"}),
            0);
  EXPECT_EQ(out.str(), R"([{"market":"BTC-EUR","profit":19.09,"currency":"EUR"}])"
                       "\n");
}

TEST_F(ProfitsRun, NoSellsPrintAnEmptyList) {
  EXPECT_CALL(mock, GetClosed(_, _)).Times(3).WillRepeatedly(Return(model::Orders{}));
  EXPECT_EQ(Run<command::ProfitsCommand>("profits", {"--exchange=Bitstamp"}), 0);
  EXPECT_EQ(out.str(), "[]\n");
}

TEST_F(ProfitsRun, AnErrorOfAnyMarketPrintsNothing) {
  EXPECT_CALL(mock, GetClosed(_, "BTC-EUR"))
      .WillOnce(Return(model::Orders{Executed(model::OrderSide::Sell, 2, 105)}));
  EXPECT_CALL(mock, GetClosed(_, "ETH-BTC")).WillOnce(Return(net::Fail("rate limited")));
  EXPECT_CALL(mock, GetClosed(_, "XYZ-ABC")).Times(0);
  EXPECT_EQ(Run<command::ProfitsCommand>("profits", {"--exchange=Bitstamp"}), 1);
  EXPECT_EQ(ErrorMessage(), "rate limited");
  EXPECT_EQ(out.str(), "");
}

TEST_F(ProfitsRun, ANaNSumIsShownAndFailsToEncode) {
  EXPECT_CALL(mock, GetClosed(_, "BTC-EUR"))
      .WillOnce(Return(model::Orders{
          Executed(model::OrderSide::Sell, std::numeric_limits<double>::quiet_NaN(), 1)}));
  EXPECT_CALL(mock, GetClosed(_, "ETH-BTC")).WillOnce(Return(model::Orders{}));
  EXPECT_CALL(mock, GetClosed(_, "XYZ-ABC")).WillOnce(Return(model::Orders{}));
  EXPECT_EQ(Run<command::ProfitsCommand>("profits", {"--exchange=Bitstamp"}), 1);
  EXPECT_EQ(ErrorMessage(), "json: unsupported value: NaN");
  EXPECT_EQ(out.str(), "");
}

TEST_F(ProfitsRun, TheClientIsPrivate) {
  EXPECT_CALL(mock, GetClient(true)).WillOnce(Return(net::Fail("end of input")));
  EXPECT_CALL(mock, GetClosed(_, _)).Times(0);
  EXPECT_EQ(Run<command::ProfitsCommand>("profits", {"--exchange=Bitstamp"}), 1);
  EXPECT_EQ(ErrorMessage(), "end of input");
}

class SellRun : public CommandFixture {};

TEST_F(SellRun, HandsTheOptionsToTheSellLoop) {
  struct Case {
    std::vector<std::string> args;
    double multiplier;
    model::Markets hold;
    std::int64_t level;
    bool sandbox;
    model::CatchUp catchUp;
  };
  const std::vector<Case> cases{
      {{"--exchange=Bitstamp"}, 1.05, {}, 2, false, {}},
      {{"--exchange=Bitstamp", "--price=1.1", "--hold=BTC-EUR,ETH-EUR", "--notify=5",
        "--sandbox=Y"},
       1.1,
       {"BTC-EUR", "ETH-EUR"},
       5,
       true,
       {}},
      {{"--exchange=Bitstamp", "--notify=0x3", "--sandbox=yes"}, 1.05, {}, 3, false, {}},
      {{"--exchange=Bitstamp", "--sandbox=y", "--hold="}, 1.05, {}, 2, false, {}},
      {{"--exchange=Bitstamp", "--catch-up=90m"},
       1.05,
       {},
       2,
       false,
       {std::chrono::minutes(90), false}},
      {{"--exchange=Bitstamp", "--catch-up=7d", "--test"},
       1.05,
       {},
       2,
       false,
       {std::chrono::hours(7 * 24), true}},
      {{"--exchange=Bitstamp", "--catch-up=45s", "--test=N"},
       1.05,
       {},
       2,
       false,
       {std::chrono::seconds(45), true}},
  };
  for (const Case& c : cases) {
    EXPECT_CALL(mock, Sell(c.multiplier, c.hold, c.level, c.sandbox, c.catchUp))
        .WillOnce(Return(net::Status{}));
    EXPECT_EQ(Run<command::SellCommand>("sell", c.args), 0);
    ::testing::Mock::VerifyAndClearExpectations(&mock);
  }
  EXPECT_FALSE(error);
}

TEST_F(SellRun, TheErrorThatEndsTheLoopEndsTheCommand) {
  EXPECT_CALL(mock, Sell(_, _, _, _, _)).WillOnce(Return(net::Fail("gdax: feed closed")));
  EXPECT_EQ(Run<command::SellCommand>("sell", {"--exchange=Bitstamp"}), 1);
  EXPECT_EQ(ErrorMessage(), "gdax: feed closed");
}

}  // namespace
