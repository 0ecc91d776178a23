// Every command checks its options in a fixed order and fails with the option's own message
// before anything is asked for, read from the account or placed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "command/book.h"
#include "command/buy.h"
#include "command/command_fixture.h"
#include "command/markets.h"
#include "command/order.h"
#include "command/profits.h"
#include "command/sell.h"

namespace {

using ::testing::_;
using testsupport::CommandFixture;

struct OptionCase {
  std::string word;
  std::vector<std::string> args;
  std::string message;
  std::string file;  // the command's source file, where ReturnError was called
};

void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << c.word;
  for (const auto& a : c.args) *os << ' ' << a;
}

const std::string kX = "--exchange=Bitstamp";
const std::string kM = "--market=BTC-EUR";

std::vector<OptionCase> Cases() {
  return {
      // markets
      {"markets", {}, "missing argument: exchange", "markets.cpp"},
      {"markets", {"--exchange"}, "exchange  does not exist", "markets.cpp"},
      {"markets", {"--exchange=Kraken"}, "exchange Kraken does not exist", "markets.cpp"},
      {"markets", {"--exchange=", kX}, "exchange  does not exist", "markets.cpp"},
      // book
      {"book", {"--market=BTC-EUR", "--agg=10"}, "missing argument: exchange", "book.cpp"},
      {"book", {kX}, "missing argument: market", "book.cpp"},
      {"book", {kX, "--market=", "--agg=10"}, "missing argument: market", "book.cpp"},
      {"book", {kX, "--market=btc-eur", "--agg=abc"}, "market btc-eur does not exist", "book.cpp"},
      {"book", {kX, kM}, "missing argument: agg", "book.cpp"},
      {"book", {kX, kM, "--agg"}, "missing argument: agg", "book.cpp"},
      {"book", {kX, kM, "--agg=abc"}, "agg value abc is invalid", "book.cpp"},
      {"book", {kX, kM, "--agg=0"}, "agg value 0 is invalid", "book.cpp"},
      {"book", {kX, kM, "--agg=-10"}, "agg value -10 is invalid", "book.cpp"},
      {"book", {kX, kM, "--agg=inf"}, "agg value inf is invalid", "book.cpp"},
      {"book", {kX, kM, "--agg=NaN"}, "agg value NaN is invalid", "book.cpp"},
      // order
      {"order", {"--side=buy"}, "missing argument: exchange", "order.cpp"},
      {"order", {kX}, "missing argument: side", "order.cpp"},
      {"order", {kX, "--side=Buy"}, "side Buy is invalid", "order.cpp"},
      {"order", {kX, "--side"}, "side  is invalid", "order.cpp"},
      {"order", {kX, "--side=sell"}, "missing argument: market", "order.cpp"},
      {"order", {kX, "--side=sell", "--market"}, "market  does not exist", "order.cpp"},
      {"order", {kX, "--side=sell", kM}, "missing argument: size", "order.cpp"},
      {"order", {kX, "--side=sell", kM, "--size"}, "size  is invalid", "order.cpp"},
      {"order", {kX, "--side=sell", kM, "--size=1,5"}, "size 1,5 is invalid", "order.cpp"},
      {"order", {kX, "--side=sell", kM, "--size=1"}, "missing argument: price", "order.cpp"},
      {"order",
       {kX, "--side=sell", kM, "--size=1", "--price=1=2"},
       "price 1=2 is invalid",
       "order.cpp"},
      {"order",
       {kX, "--side=sell", kM, "--size=1", "--price=1", "--multiplier=x"},
       "multiplier x is invalid",
       "order.cpp"},
      // buy
      {"buy", {kM, "--agg=1", "--size=1"}, "missing argument: exchange", "buy.cpp"},
      {"buy", {"--exchange=Bittrex", kM}, "exchange Bittrex does not exist", "buy.cpp"},
      {"buy", {kX, "--agg=1", "--size=1"}, "missing argument: market", "buy.cpp"},
      {"buy", {kX, "--market=XBT-EUR", "--agg=x"}, "market XBT-EUR does not exist", "buy.cpp"},
      {"buy", {kX, kM, "--size=1"}, "missing argument: agg", "buy.cpp"},
      {"buy", {kX, kM, "--agg=x", "--size=y"}, "agg x is invalid", "buy.cpp"},
      {"buy", {kX, kM, "--agg=0", "--size=1"}, "agg 0 is invalid", "buy.cpp"},
      {"buy", {kX, kM, "--agg=-0.5", "--size=1"}, "agg -0.5 is invalid", "buy.cpp"},
      {"buy", {kX, kM, "--agg=10", "--test"}, "missing argument: size", "buy.cpp"},
      {"buy", {kX, kM, "--agg=10", "--size=y", "--dip=z"}, "size y is invalid", "buy.cpp"},
      {"buy", {kX, kM, "--agg=10", "--size=1", "--dip=z"}, "dip z is invalid", "buy.cpp"},
      {"buy",
       {kX, kM, "--agg=10", "--size=1", "--dip=2147483648"},
       "dip 2147483648 is invalid",
       "buy.cpp"},
      {"buy", {kX, kM, "--agg=10", "--size=1", "--dip=4.5"}, "dip 4.5 is invalid", "buy.cpp"},
      {"buy", {kX, kM, "--agg=10", "--size=1", "--dist=09"}, "dist 09 is invalid", "buy.cpp"},
      {"buy", {kX, kM, "--agg=10", "--size=1", "--top=four"}, "top four is invalid", "buy.cpp"},
      {"buy", {kX, kM, "--agg=10", "--size=1", "--top=-1"}, "top -1 is invalid", "buy.cpp"},
      {"buy", {kX, kM, "--agg=10", "--size=1", "--max=cheap"}, "max cheap is invalid", "buy.cpp"},
      {"buy", {kX, kM, "--agg=10", "--size=1", "--repeat"}, "repeat  is invalid", "buy.cpp"},
      {"buy", {kX, kM, "--agg=10", "--size=1", "--repeat=0"}, "repeat 0 is invalid", "buy.cpp"},
      {"buy", {kX, kM, "--agg=10", "--size=1", "--repeat=-2"}, "repeat -2 is invalid", "buy.cpp"},
      {"buy", {kX, kM, "--agg=10", "--size=1", "--repeat=1.5"}, "repeat 1.5 is invalid", "buy.cpp"},
      // 2562048 hours are more nanoseconds than a signed 64-bit integer holds.
      {"buy",
       {kX, kM, "--agg=10", "--size=1", "--repeat=2562048"},
       "repeat 2562048 is invalid",
       "buy.cpp"},
      {"buy",
       {kX, kM, "--agg=10", "--size=1", "--repeat=2147483647"},
       "repeat 2147483647 is invalid",
       "buy.cpp"},
      // profits
      {"profits", {"--multiplier=1.1"}, "missing argument: exchange", "profits.cpp"},
      {"profits", {kX, "--multiplier=abc"}, "multiplier abc is invalid", "profits.cpp"},
      // sell
      {"sell", {"--notify=3"}, "missing argument: exchange", "sell.cpp"},
      {"sell", {kX, "--price=5%", "--hold=X"}, "price 5% is invalid", "sell.cpp"},
      {"sell", {kX, "--hold=BTC-EUR, ETH-EUR"}, "market  ETH-EUR does not exist", "sell.cpp"},
      {"sell", {kX, "--hold=BTC-EUR,,ETH-EUR"}, "market  does not exist", "sell.cpp"},
      {"sell", {kX, "--hold=BTC-EUR,"}, "market  does not exist", "sell.cpp"},
      {"sell", {kX, "--hold=BTC-EUR", "--notify=two"}, "notify two is invalid", "sell.cpp"},
      {"sell", {kX, "--catch-up=24"}, "catch-up 24 is invalid", "sell.cpp"},
      {"sell", {kX, "--catch-up=1w"}, "catch-up 1w is invalid", "sell.cpp"},
      {"sell", {kX, "--catch-up=0h"}, "catch-up 0h is invalid", "sell.cpp"},
      {"sell", {kX, "--catch-up=-5m"}, "catch-up -5m is invalid", "sell.cpp"},
      {"sell", {kX, "--catch-up=1.5h"}, "catch-up 1.5h is invalid", "sell.cpp"},
      {"sell",
       {kX, "--catch-up=99999999999999999999d"},
       "catch-up 99999999999999999999d is invalid",
       "sell.cpp"},
      {"sell",
       {kX, "--test"},
       "test needs catch-up: only a look back can be tried without selling",
       "sell.cpp"},
  };
}

class OptionChecks : public CommandFixture, public ::testing::WithParamInterface<OptionCase> {
 protected:
  int RunCase(const OptionCase& c) {
    if (c.word == "markets") return Run<command::MarketsCommand>(c.word, c.args);
    if (c.word == "book") return Run<command::BookCommand>(c.word, c.args);
    if (c.word == "order") return Run<command::OrderCommand>(c.word, c.args);
    if (c.word == "buy") return Run<command::BuyCommand>(c.word, c.args);
    if (c.word == "profits") return Run<command::ProfitsCommand>(c.word, c.args);
    return Run<command::SellCommand>(c.word, c.args);
  }
};

TEST_P(OptionChecks, FailsWithTheOptionsMessageBeforeAnythingElse) {
  const OptionCase& c = GetParam();
  // Nothing beyond the name and market checks may be touched.
  EXPECT_CALL(mock, GetClient(_)).Times(0);
  EXPECT_CALL(mock, GetMarkets()).Times(0);
  EXPECT_CALL(mock, GetBook(_, _, _, _)).Times(0);
  EXPECT_CALL(mock, Order(_, _)).Times(0);
  EXPECT_CALL(mock, Buy(_, _, _, _)).Times(0);
  EXPECT_CALL(mock, Sell(_, _, _, _, _)).Times(0);

  EXPECT_EQ(RunCase(c), 1);
  EXPECT_EQ(ErrorMessage(), c.message);
  EXPECT_TRUE(errorFile.ends_with("src/command/" + c.file)) << errorFile;
  EXPECT_GT(errorLine, 0);
  EXPECT_THAT(prompted, ::testing::IsEmpty());
  EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(AllCommands, OptionChecks, ::testing::ValuesIn(Cases()));

}  // namespace
