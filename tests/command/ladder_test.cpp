// The rules of the buy-the-dip ladder as one table: each case gives what the exchange reports,
// the options, and either the ladder that is placed and printed or the exact failure, together
// with the last exchange operation that may be asked (later steps must not run).
#include "command/ladder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "command/book_view.h"
#include "support/mock_exchange.h"

// The cases name only the members that differ from the defaults; g++ 12 warns about the rest
// even though they have default member initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using command::LadderOptions;
using model::OrderSide;
using ::testing::_;
using ::testing::Return;

// Only side, price and market matter to the cases; the remaining members are the same in each
// order built here.
model::Order Open(OrderSide side, double price, std::string market = "BTC-EUR") {
  return model::Order{side, std::move(market), 1, price, {}};
}

// The defaults describe a market in which walls from 70 to 100 survive, so a case names only what
// it changes. Designated initializers must follow the order of declaration, which a reordering of
// these members would break.
struct LadderCase {
  std::string name;
  model::Book book;  // as GetBook delivers it: aggregated, unrounded, unsorted
  LadderOptions options;
  double ticker = 100;
  double high = 110;
  model::Orders opened;
  model::Orders closed;
  std::string failing;   // the exchange operation that fails with "boom", if any
  std::string buyError;  // what Buy fails with, if anything
  std::string error;     // the expected failure; empty for success
  std::string ladder;    // the expected ladder JSON on success
  std::string lastCall;  // the last operation asked; empty: the whole road
};

// GoogleTest finds this overload by argument lookup and shows the case name in its messages;
// without it the parameter would be printed as raw bytes.
void PrintTo(const LadderCase& c, std::ostream* os) {
  *os << c.name;
}

// The change runs last and so can override the market, aggregation and size set here. Size 0.05 is
// enough for BTC, which needs 0.02, but not for ETH, which needs 0.1.
LadderOptions Opts(auto change) {
  LadderOptions o;
  o.market = "BTC-EUR";
  o.agg = 1;
  o.size = 0.05;
  change(o);
  return o;
}
const LadderOptions kDefaults = Opts([](LadderOptions&) {});
LadderOptions Test() {
  return Opts([](LadderOptions& o) { o.test = true; });
}
LadderOptions Dist(std::int64_t d) {
  return Opts([d](LadderOptions& o) { o.dist = d; });
}
LadderOptions Top(std::int64_t t) {
  return Opts([t](LadderOptions& o) { o.top = t; });
}

// Price 200 lies far from the sell prices used by the closed-buy rule, so these orders act through
// their number alone.
model::Orders Sells(int n) {
  return model::Orders(static_cast<std::size_t>(n), Open(OrderSide::Sell, 200));
}

// Four walls that pass the default filters, 70 being exactly on the floor. They are far enough
// apart for the default distance and already run from largest to smallest size, so the ladder
// equals the book.
const model::Book kFour{{100, 5}, {90, 4}, {80, 3}, {70, 2}};
const std::string kFourJson =
    R"([{"price":100,"size":5},{"price":90,"size":4},{"price":80,"size":3},{"price":70,"size":2}])";
const std::string kTooManySells = "Cannot buy BTC-EUR. You have opened too many SELL orders.";
const std::string kNotEnough = "Not enough buy walls. Please update your BTC-EUR aggregation.";

// Builds the whole table. Ladders are expected by falling size, not by price, which is why the
// first case has 70 with size 4 before 85 with size 3.
std::vector<LadderCase> Cases() {
  std::vector<LadderCase> cases;
  auto add = [&cases](LadderCase c) { cases.push_back(std::move(c)); };

  // Filters on price: ticker 100 and high 110 with dip 4 leave walls from 70 to 100 (dip limit
  // 105.6, floor 70).
  add({.name = "WallsAboveTheTickerOrMoreThan30PercentUnderAreDropped",
       .book = {{101, 9}, {69.99, 8}, {100, 5}, {70, 4}, {85, 3}},
       .options = kDefaults,
       .ladder = R"([{"price":100,"size":5},{"price":70,"size":4},{"price":85,"size":3}])"});
  add({.name = "WallsAboveTheDipLimitAreDropped",  // 104 - 4.16 = 99.84
       .book = {{100, 5}, {99.9, 4}, {99.8, 3}, {90, 2}},
       .options = kDefaults,
       .high = 104,
       .ladder = R"([{"price":99.8,"size":3},{"price":90,"size":2}])"});
  // The limit itself is allowed: 110 less 11 is 99, so the wall at 99 stays and the one at 100
  // goes.
  add({.name = "DipIsAPercentageOfTheHigh",  // dip 10 of 110: limit 99
       .book = {{100, 5}, {99, 4}, {90, 2}},
       .options = Opts([](LadderOptions& o) { o.dip = 10; }),
       .ladder = R"([{"price":99,"size":4},{"price":90,"size":2}])"});
  // The wall exactly at the maximum stays; only 96 and 100 are dropped.
  add({.name = "MaxDropsWallsAboveIt",
       .book = {{100, 5}, {96, 4}, {95, 3}, {80, 2}},
       .options = Opts([](LadderOptions& o) { o.max = 95; }),
       .ladder = R"([{"price":95,"size":3},{"price":80,"size":2}])"});
  add({.name = "MaxZeroSetsNoLimit", .book = kFour, .options = kDefaults, .ladder = kFourJson});
  // Rounding comes before the price filter: 100.004 is above the ticker of 100 but survives as
  // 100.00. Both walls then share one price, so the distance check has to be off for them to pass.
  add({.name = "PricesAreRoundedToThePrecisionAndNotMergedAgain",
       .book = {{99.996, 2}, {100.004, 3}},
       .options = Dist(0),
       .ladder = R"([{"price":100,"size":3},{"price":100,"size":2}])"});

  // Not enough walls, also in test mode.
  add({.name = "OneWallIsNotEnough",
       .book = {{100, 5}, {101, 6}},
       .options = kDefaults,
       .error = kNotEnough,
       .lastCall = "GetClosed"});
  // Test mode skips the account's operations, so the last one asked before this failure is
  // Get24hHigh instead of GetClosed.
  add({.name = "OneWallIsNotEnoughInTestMode",
       .book = {{100, 5}},
       .options = Test(),
       .error = kNotEnough,
       .lastCall = "Get24hHigh"});
  add({.name = "AnEmptyBookIsNotEnough",
       .book = {},
       .options = kDefaults,
       .error = kNotEnough,
       .lastCall = "GetClosed"});

  // Distance between the walls that would be placed.
  add({.name = "WallsOnePercentApartFailTheDefaultDistance",
       .book = {{100, 5}, {101, 4}},
       .options = kDefaults,
       .ticker = 101,
       .error = "Distance between your BTC-EUR orders is 1.00 percent (too low, less than 2 "
                "percent). Please update your aggregation.",
       .lastCall = "GetClosed"});
  // The same walls as in the case before, now accepted. The size order puts 100 ahead of the
  // higher price 101.
  add({.name = "DistanceZeroTurnsTheCheckOff",
       .book = {{100, 5}, {101, 4}},
       .options = Dist(0),
       .ticker = 101,
       .ladder = R"([{"price":100,"size":5},{"price":101,"size":4}])"});
  add({.name = "NegativeDistanceTurnsTheCheckOff",
       .book = {{100, 5}, {100, 4}},
       .options = Dist(-3),
       .ladder = R"([{"price":100,"size":5},{"price":100,"size":4}])"});
  // The pair 80 and 79.5 is too close, but the third wall is cut off by the top of 2 before
  // distances are measured.
  add({.name = "DistanceCoversOnlyTheWallsThatWouldBePlaced",
       .book = {{100, 5}, {80, 4}, {79.5, 1}},
       .options = Top(2),
       .ladder = R"([{"price":100,"size":5},{"price":80,"size":4}])"});
  // The distance is taken relative to the lower price: 0.5 / 79.5 is 0.629 percent, printed as
  // 0.63. The pair 100 and 80 before it is wide enough, so the message reports the second pair.
  add({.name = "DistanceFailsOnTheFirstClosePairAmongThem",
       .book = {{100, 5}, {80, 4}, {79.5, 1}},
       .options = Top(3),
       .error = "Distance between your BTC-EUR orders is 0.63 percent (too low, less than 2 "
                "percent). Please update your aggregation.",
       .lastCall = "GetClosed"});

  // Open sell orders limit the ladder.
  add({.name = "ThreeOpenSellsLeaveTheWish",
       .book = kFour,
       .options = kDefaults,
       .opened = Sells(3),
       .ladder = kFourJson});
  // The limit keeps the largest walls, so 100 and 90 remain of the four. Together with the
  // neighbouring cases this fixes the allowance at 3, 4, 10 and 20 open sells.
  add({.name = "FourOpenSellsAllowTwo",
       .book = kFour,
       .options = kDefaults,
       .opened = Sells(4),
       .ladder = R"([{"price":100,"size":5},{"price":90,"size":4}])"});
  // A ladder of one wall is fine here, because the minimum of two applies to the walls found, not
  // to those left after the limit.
  add({.name = "TenOpenSellsAllowOne",
       .book = kFour,
       .options = kDefaults,
       .opened = Sells(10),
       .ladder = R"([{"price":100,"size":5}])"});
  add({.name = "TwentyOpenSellsAllowNone",
       .book = kFour,
       .options = kDefaults,
       .opened = Sells(20),
       .error = kTooManySells,
       .lastCall = "GetClosed"});
  // Twenty open orders would forbid buying if they were sells; the side is what makes them
  // harmless to the limit.
  add({.name = "OpenBuysDoNotCount",
       .book = kFour,
       .options = kDefaults,
       .opened = model::Orders(20, Open(OrderSide::Buy, 50)),
       .ladder = kFourJson});
  // The mock would report twenty sells, enough to refuse a real run, so a full ladder shows that
  // they had no influence.
  add({.name = "TestModeReadsNoOpenOrders",
       .book = kFour,
       .options = Test(),
       .opened = Sells(20),
       .ladder = kFourJson});
  // A top of zero ends in the same message as too many open sells, since both leave no wall to
  // place.
  add({.name = "TopZeroCannotBuy",
       .book = kFour,
       .options = Top(0),
       .error = kTooManySells,
       .lastCall = "GetClosed"});
  add({.name = "NegativeTopCannotBuy",
       .book = kFour,
       .options = Top(-1),
       .error = kTooManySells,
       .lastCall = "GetClosed"});
  add({.name = "TopOneTakesTheLargestWall",
       .book = kFour,
       .options = Top(1),
       .ladder = R"([{"price":100,"size":5}])"});
  add({.name = "TopAboveTheWallsTakesThemAll",
       .book = kFour,
       .options = Top(9),
       .ladder = kFourJson});

  // A closed buy whose 5 % sell order still stands open keeps new buys 2 % below it.
  const model::Book nearBuy{{100, 5}, {98, 4}, {97.99, 3}, {90, 2}};
  // The closed buy at 100 belongs to the open sell at 100 * 1.05 = 105. Walls must then be below
  // 100 * 0.98 = 98, so 98 itself is dropped and 97.99 stays.
  add({.name = "ClosedBuyWithOpenSellDropsWallsWithinTwoPercent",
       .book = nearBuy,
       .options = Dist(0),
       .opened = {Open(OrderSide::Sell, 105)},
       .closed = {Open(OrderSide::Buy, 100)},
       .ladder = R"([{"price":97.99,"size":3},{"price":90,"size":2}])"});
  // With the open sell at 110 instead of 105 the closed buy has no counterpart, so it blocks
  // nothing. The distance check is off because 98 and 97.99 are nearly equal.
  add({.name = "OpenSellAtAnotherPriceKeepsTheWalls",
       .book = nearBuy,
       .options = Dist(0),
       .opened = {Open(OrderSide::Sell, 110)},
       .closed = {Open(OrderSide::Buy, 100)},
       .ladder = R"([{"price":100,"size":5},{"price":98,"size":4},{"price":97.99,"size":3},)"
                 R"({"price":90,"size":2}])"});
  // GetOpened is asked for BTC-EUR, yet the mock returns an ETH-EUR order at the matching price.
  // The ladder has to compare the market itself and not rely on the reply being filtered.
  add({.name = "OpenSellInAnotherMarketKeepsTheWalls",
       .book = {{100, 5}, {90, 4}},
       .options = kDefaults,
       .opened = {Open(OrderSide::Sell, 105, "ETH-EUR")},
       .closed = {Open(OrderSide::Buy, 100)},
       .ladder = R"([{"price":100,"size":5},{"price":90,"size":4}])"});
  add({.name = "ClosedSellsAreNotRead",
       .book = {{100, 5}, {90, 4}},
       .options = kDefaults,
       .opened = {Open(OrderSide::Sell, 105)},
       .closed = {Open(OrderSide::Sell, 100)},
       .ladder = R"([{"price":100,"size":5},{"price":90,"size":4}])"});
  // Without rounding, 99.9999 would not equal the open sell at 100 and the rule would not apply.
  // The limit is 95.238 * 0.98 = 93.33, which drops 99 and 93.5 and keeps 93.3.
  add({.name = "SellPriceIsTheMultiplyAtThePrecision",  // 95.238 * 1.05 = 99.9999 -> 100.00
       .book = {{99, 5}, {93.5, 4}, {93.3, 3}, {80, 1}},
       .options = kDefaults,
       .opened = {Open(OrderSide::Sell, 100)},
       .closed = {Open(OrderSide::Buy, 95.238)},
       .ladder = R"([{"price":93.3,"size":3},{"price":80,"size":1}])"});

  // Least sizes by base currency.
  add({.name = "BtcNeedsTwoHundredths",
       .book = kFour,
       .options = Opts([](LadderOptions& o) { o.size = 0.01; }),
       .error = "Cannot buy BTC-EUR. Size is too low. You must buy at least 0.020000 units.",
       .lastCall = "GetMarkets"});
  // The least size is inclusive: 0.02 passes where 0.01 fails.
  add({.name = "BtcTakesExactlyTwoHundredths",
       .book = kFour,
       .options = Opts([](LadderOptions& o) { o.size = 0.02; }),
       .ladder = kFourJson});
  // Only the market changes; the default size of 0.05 is already below the least size for ETH.
  add({.name = "EthNeedsATenth",
       .book = kFour,
       .options = Opts([](LadderOptions& o) { o.market = "ETH-EUR"; }),
       .error = "Cannot buy ETH-EUR. Size is too low. You must buy at least 0.100000 units.",
       .lastCall = "GetMarkets"});
  add({.name = "LtcTakesAnySize",
       .book = kFour,
       .options = Opts([](LadderOptions& o) {
         o.market = "LTC-EUR";
         o.size = 0.0001;
       }),
       .ladder = kFourJson});
  // The mock's GetMarkets does not list XYZ-EUR, so no base currency is found there and no least
  // size applies.
  add({.name = "UnlistedMarketTakesAnySize",
       .book = kFour,
       .options = Opts([](LadderOptions& o) {
         o.market = "XYZ-EUR";
         o.size = 0.0001;
       }),
       .ladder = kFourJson});
  // The failure comes after GetMarkets in test mode as well, so a trial run reports a size that a
  // real run would refuse.
  add({.name = "SizeIsCheckedInTestModeToo",
       .book = kFour,
       .options = Opts([](LadderOptions& o) {
         o.size = 0.01;
         o.test = true;
       }),
       .error = "Cannot buy BTC-EUR. Size is too low. You must buy at least 0.020000 units.",
       .lastCall = "GetMarkets"});

  // Errors of the exchange end the ladder unchanged; Buy's error names the market.
  for (const char* op : {"GetBook", "GetTicker", "Get24hHigh", "GetOpened", "GetClosed"}) {
    // The failing operation is also the last one expected, which proves that no later step runs.
    // GetMarkets is not in the list because it returns a plain vector and has no way to report an
    // error.
    add({.name = std::string(op) + "ErrorIsReturnedUnchanged",
         .book = kFour,
         .options = kDefaults,
         .failing = op,
         .error = "boom",
         .lastCall = op});
  }
  // The last call stays empty because Buy itself is reached. The test also expects no output here,
  // so the ladder may be printed only once Buy has succeeded.
  add({.name = "BuyErrorNamesTheMarket",
       .book = kFour,
       .options = kDefaults,
       .buyError = "insufficient funds",
       .error = "insufficient funds. Market: BTC-EUR"});
  return cases;
}

// The road of a full run, in order; test mode leaves out the account's operations.
std::vector<std::string> Road(bool test, const std::string& last) {
  std::vector<std::string> road;
  for (const char* op :
       {"GetBook", "GetTicker", "Get24hHigh", "GetOpened", "GetClosed", "GetMarkets", "Buy"}) {
    const std::string name = op;
    // The skip comes before the comparison with the last operation, so in test mode a last call
    // naming a skipped one would never end the road.
    if (test && (name == "GetOpened" || name == "GetClosed" || name == "Buy")) continue;
    road.push_back(name);
    // An empty name matches no operation, so the road runs to its end. In test mode with
    // Get24hHigh as the last call it is GetBook, GetTicker, Get24hHigh.
    if (name == last) break;
  }
  return road;
}

class Ladder : public ::testing::TestWithParam<LadderCase> {};

TEST_P(Ladder, PicksWallsAndPlacesOrFailsExactly) {
  const LadderCase& c = GetParam();
  ::testing::StrictMock<testsupport::MockExchange> mock;
  std::vector<std::string> calls;
  // Records the operation before deciding on failure, so a failing one still counts as asked. The
  // declared return type lets the failure convert to the same result type as the value; without it
  // the two returns would not agree.
  const auto result = [&](const std::string& op, auto value) -> decltype(value) {
    calls.push_back(op);
    if (c.failing == op) return net::Fail("boom");
    return value;
  };
  // Holds a std::string, not a literal, because the Buy action casts it back to exactly that type
  // to check that the client was passed through.
  const model::Client client = std::string("client");

  // Not recorded in the calls, so the precision may be asked at any point and any number of times.
  // The strict mock still rejects another market.
  EXPECT_CALL(mock, GetPrec(_, c.options.market)).WillRepeatedly(Return(2));
  // WillRepeatedly also accepts no call at all, so these expectations check arguments only; order
  // and number are checked through the recorded calls.
  EXPECT_CALL(mock, GetBook(_, c.options.market, model::BookSide::Bids, c.options.agg))
      .WillRepeatedly(
          [&](auto&&...) { return result("GetBook", net::Result<model::Book>(c.book)); });
  EXPECT_CALL(mock, GetTicker(c.options.market)).WillRepeatedly([&](auto&&...) {
    return result("GetTicker", net::Result<double>(c.ticker));
  });
  EXPECT_CALL(mock, Get24hHigh(c.options.market)).WillRepeatedly([&](auto&&...) {
    return result("Get24hHigh", net::Result<double>(c.high));
  });
  EXPECT_CALL(mock, GetOpened(_, c.options.market)).WillRepeatedly([&](auto&&...) {
    return result("GetOpened", net::Result<model::Orders>(c.opened));
  });
  EXPECT_CALL(mock, GetClosed(_, c.options.market)).WillRepeatedly([&](auto&&...) {
    return result("GetClosed", net::Result<model::Orders>(c.closed));
  });
  EXPECT_CALL(mock, GetMarkets()).WillRepeatedly([&] {
    calls.emplace_back("GetMarkets");
    return std::vector<model::Market>{{"BTC-EUR", model::Currency::BTC, model::Currency::EUR},
                                      {"ETH-EUR", model::Currency::ETH, model::Currency::EUR},
                                      {"LTC-EUR", model::Currency::LTC, model::Currency::EUR}};
  });
  std::string placed;
  double placedSize = 0;
  EXPECT_CALL(mock, Buy(_, c.options.market, _, c.options.size))
      .WillRepeatedly([&](const model::Client& used, const std::string&, model::Book& ladder,
                          double size) -> net::Status {
        calls.emplace_back("Buy");
        EXPECT_EQ(std::any_cast<std::string>(used), "client");
        // The ladder is encoded inside the action to capture it as Buy receives it, in the same
        // form as the expected text.
        placed = command::EncodeBook(ladder, false).value();
        placedSize = size;
        if (!c.buyError.empty()) return net::Fail(c.buyError);
        return {};
      });

  std::ostringstream out;
  const net::Status status = command::buy(client, mock, c.options, out);

  // Comparing the complete list catches a missing, repeated, misplaced or extra operation in one
  // step.
  EXPECT_EQ(calls, Road(c.options.test, c.lastCall));
  if (c.error.empty()) {
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(out.str(), c.ladder + "\n");
    // In test mode nothing is placed, and the road above already proves that Buy was not called.
    if (!c.options.test) {
      EXPECT_EQ(placed, c.ladder);
      EXPECT_EQ(placedSize, c.options.size);
    }
  } else {
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, c.error);
    EXPECT_EQ(out.str(), "");
  }
}

// The case names become part of the test names, so they must be unique and made of characters
// GoogleTest accepts there, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Rules, Ladder, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
