// Bitstamp's sell loop through the adapter's Sell, against the fake Bitstamp and the fake
// Pushover over real sockets, with a clock that jumps from pass to pass.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitstamp/client.h"
#include "bitstamp/endpoint.h"
#include "model/bitstamp/adapter.h"
#include "model/sell/sell_rig.h"
#include "support/fake_bitstamp.h"

namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testsupport::FakeBitstamp;

struct Sent {
  std::string market;
  std::string amount;
  std::string price;
  bool operator==(const Sent&) const = default;
};

// One Bitstamp sell loop, its fakes, and a script of what happens before each pass.
struct Rig : testsupport::SellRig {
  Rig() : bitstamp({"KEY", "SECRET", "123456"}) {
    answers.insert(
        {{"API key", "KEY"}, {"API secret", "SECRET"}, {"Bitstamp customer ID", "123456"}});
    passes = 2;
    clock.StepOnEveryRead(std::chrono::microseconds(1));  // every nonce is new
    // No fake here leaves a request unanswered: the limit only has to outlast a loaded machine.
    services.http.requestTimeout = std::chrono::seconds(30);
    services.endpoints.Set(bitstamp::kRestEndpoint, bitstamp.BaseUrl());
    adapter = std::make_unique<model::Bitstamp>(
        model::ExchangeInfo{
            "Bitstamp", "https://www.bitstamp.net", {bitstamp.BaseUrl(), ""}, {}, "Luxembourg"},
        services);
  }

  net::Status Sell(std::int64_t level, model::Markets hold = {}, double multiplier = 1.05,
                   model::CatchUp catchUp = {}) {
    return Logged([&] { return adapter->Sell(multiplier, hold, level, false, catchUp); });
  }
  // The sell orders that reached the exchange, as sent.
  std::vector<Sent> Sells() const {
    std::vector<Sent> sells;
    for (const auto& call : bitstamp.Calls()) {
      if (call.path.starts_with("/sell/")) {
        sells.push_back(
            {call.path.substr(6, call.path.size() - 7), call.Value("amount"), call.Value("price")});
      }
    }
    return sells;
  }
  // Cancels an order as the user would, on the website.
  void CancelByHand(const std::string& id) {
    bitstamp::Client user(bitstamp.BaseUrl(), "KEY", "SECRET", "123456", {}, clock);
    ASSERT_TRUE(user.CancelOrder(id));
  }

  FakeBitstamp bitstamp;
  std::unique_ptr<model::Bitstamp> adapter;
};

class BitstampSellTest : public testing::Test, public Rig {
 protected:
  void TearDown() override { EXPECT_THAT(bitstamp.Problems(), IsEmpty()); }
};

TEST_F(BitstampSellTest, BuyFilledBetweenTwoPassesGetsExactlyOneSell) {
  const std::string buy = bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.50000000");
  std::string trade;
  before[2] = [&] { trade = bitstamp.Fill(buy); };
  passes = 3;
  ASSERT_TRUE(Sell(2));

  EXPECT_THAT(asked, ElementsAre("API key", "API secret", "Bitstamp customer ID",
                                 "Pushover Application Key", "Pushover User Key"));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"btceur", "0.5", "7350"}));
  // The transaction with its members by name and its values as received; then the loop's own
  // sell order shows up as opened. The executed buy is not reported as cancelled.
  const std::string transaction =
      R"({"btc":"0.50000000","btc_eur":"7000.00","datetime":"2017-12-01 15:00:00.322000",)"
      R"("eur":"-3500.00000000","fee":"0.00","id":209895701,"order_id":)" +
      buy + R"(,"type":"2","usd":0})";
  const auto open = bitstamp.OpenOrders();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_THAT(Lines(), ElementsAre("Listening to Bitstamp...", "[FILLED...] " + transaction,
                                   "[OPEN.....] {\"id\":\"" + open[0].id +
                                       "\",\"datetime\":\"2017-12-01 15:00:00\",\"type\":\"1\","
                                       "\"price\":\"7350\",\"amount\":\"0.5\","
                                       "\"currency_pair\":\"BTC/EUR\"}"));
  EXPECT_THAT(Notices("title"),
              ElementsAre("Bitstamp - INFO", "Bitstamp - Done Buy (Reason: Filled 0.500000 qty)",
                          "Bitstamp - Open Sell"));
  EXPECT_THAT(Notices("message"), testing::Contains(transaction));
}

TEST_F(BitstampSellTest, SellPriceIsRoundedToTheMarketsPrecision) {
  const std::string xrp = bitstamp.AddOpenOrder("xrpbtc", 0, "0.00012345", "100.00000000");
  const std::string eur = bitstamp.AddOpenOrder("xrpeur", 0, "0.19999", "100.00000000");
  before[1] = [&] {
    bitstamp.Fill(xrp);
    bitstamp.Fill(eur);
  };
  ASSERT_TRUE(Sell(0));
  // History is newest first: the xrpeur trade comes first.
  EXPECT_THAT(Sells(),
              ElementsAre(Sent{"xrpeur", "100", "0.20999"}, Sent{"xrpbtc", "100", "0.00012962"}));
}

TEST_F(BitstampSellTest, WhatWasFilledBeforeTheStartIsNeverAnswered) {
  bitstamp.Fill(bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.50000000"));
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(Sells(), IsEmpty());
  EXPECT_THAT(Lines(), ElementsAre("Listening to Bitstamp..."));
}

TEST_F(BitstampSellTest, PartsFilledOverTwoPassesAreEachSoldOnce) {
  const std::string buy = bitstamp.AddOpenOrder("btceur", 0, "7000.00", "1.00000000");
  before[1] = [&] { bitstamp.Fill(buy, "0.4"); };
  before[2] = [&] { bitstamp.Fill(buy); };
  passes = 3;
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"btceur", "0.4", "7350"}, Sent{"btceur", "0.6", "7350"}));
  // The order left the open list with a transaction: executed, not cancelled.
  EXPECT_THAT(out.str(), Not(HasSubstr("[CANCELLED]")));
}

TEST_F(BitstampSellTest, PartsFilledInOnePassAtOnePriceAreSoldTogether) {
  const std::string one = bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.50000000");
  const std::string two = bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.25000000");
  const std::string three = bitstamp.AddOpenOrder("btceur", 0, "6900.00", "0.25000000");
  before[1] = [&] {
    bitstamp.Fill(one, "0.25");
    bitstamp.Fill(one);
    bitstamp.Fill(two);
    bitstamp.Fill(three);
  };
  passes = 1;
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"btceur", "0.25", "7245"}, Sent{"btceur", "0.75", "7350"}));
  EXPECT_EQ(Notices("title").size(), 5u);  // the start and one per transaction
}

TEST(BitstampSell, HoldListSellsTheSmallerOfTheFixedQuantityAndTheFill) {
  struct Case {
    const char* market;
    const char* price;
    const char* filled;
    const char* sold;
  } cases[] = {
      {"btceur", "7000.00", "0.50000000", "0.01"},  {"btceur", "7000.00", "0.00400000", "0.004"},
      {"etheur", "400.00", "3.00000000", "0.02"},   {"ethbtc", "0.05000000", "0.01500000", "0.015"},
      {"xrpeur", "0.20000", "100.00000000", "100"},
  };
  for (const Case& c : cases) {
    Rig rig;
    const std::string buy = rig.bitstamp.AddOpenOrder(c.market, 0, c.price, c.filled);
    rig.before[1] = [&] { rig.bitstamp.Fill(buy); };
    rig.passes = 1;
    ASSERT_TRUE(rig.Sell(0, {"btceur", "etheur", "ethbtc", "xrpeur"}));
    const auto sells = rig.Sells();
    ASSERT_EQ(sells.size(), 1u) << c.market;
    EXPECT_EQ(sells[0].amount, c.sold) << c.market << " " << c.filled;
  }
}

struct LevelCase {
  std::int64_t level;
  std::vector<std::string> titles;
};

class BitstampNoticesByLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(BitstampNoticesByLevel, SendsWhatTheLevelAllows) {
  Rig rig;
  const std::string filled = rig.bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.50000000");
  const std::string cancelled = rig.bitstamp.AddOpenOrder("btceur", 0, "6000.00", "0.50000000");
  rig.before[1] = [&] {
    rig.bitstamp.Fill(filled);
    rig.CancelByHand(cancelled);
    rig.bitstamp.AddOpenOrder("btceur", 0, "6500.00", "0.50000000");
  };
  // Pass 2 fails on the open orders: one error.
  rig.before[2] = [&] {
    rig.bitstamp.Override("/open_orders/all/", FakeBitstamp::ErrorReply(R"("Invalid nonce")"));
  };
  rig.passes = 2;
  ASSERT_TRUE(rig.Sell(GetParam().level));
  EXPECT_THAT(rig.Notices("title"), ElementsAreArray(GetParam().titles));
  // Whatever the level, every line is printed and every error logged.
  EXPECT_EQ(rig.Lines().size(), 4u);
  EXPECT_THAT(rig.log, HasSubstr("Invalid nonce"));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, BitstampNoticesByLevel,
    testing::Values(
        LevelCase{0, {}}, LevelCase{1, {"Bitstamp - ERROR"}},
        LevelCase{2,
                  {"Bitstamp - INFO", "Bitstamp - Done Buy (Reason: Filled 0.500000 qty)",
                   "Bitstamp - ERROR"}},
        LevelCase{
            3,
            {"Bitstamp - INFO", "Bitstamp - Done Buy (Reason: Cancelled)", "Bitstamp - Open Buy",
             "Bitstamp - Done Buy (Reason: Filled 0.500000 qty)", "Bitstamp - ERROR"}},
        LevelCase{7,
                  {"Bitstamp - INFO", "Bitstamp - Done Buy (Reason: Filled 0.500000 qty)",
                   "Bitstamp - ERROR"}}),
    [](const testing::TestParamInfo<LevelCase>& info) {
      return "Level" + std::to_string(info.param.level);
    });

TEST_F(BitstampSellTest, RefusedSellIsTriedAgainOnceAndThenPlaced) {
  const std::string buy = bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.50000000");
  before[1] = [&] {
    bitstamp.Fill(buy);
    bitstamp.OverrideOnce(
        "/sell/btceur/",
        FakeBitstamp::ErrorReply(R"({"__all__": ["Minimum order size is 5.0 EUR."]})"));
  };
  passes = 3;
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"btceur", "0.5", "7350"}, Sent{"btceur", "0.5", "7350"}));
  EXPECT_EQ(bitstamp.OpenOrders().size(), 1u);
  EXPECT_THAT(log, HasSubstr("map[__all__:[Minimum order size is 5.0 EUR.]]"));
  EXPECT_THAT(Notices("title"),
              ElementsAre("Bitstamp - INFO", "Bitstamp - Done Buy (Reason: Filled 0.500000 qty)",
                          "Bitstamp - ERROR", "Bitstamp - Open Sell"));
}

TEST_F(BitstampSellTest, LostAnswerDoesNotDoubleTheSell) {
  const std::string buy = bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.50000000");
  before[1] = [&] {
    bitstamp.Fill(buy);
    bitstamp.OverrideOnce("/sell/btceur/", testsupport::FakeResponse::Silence());
  };
  // The request reached the exchange, which placed the order; only the answer was lost.
  before[2] = [&] { bitstamp.AddOpenOrder("btceur", 1, "7350", "0.5"); };
  passes = 3;
  ASSERT_TRUE(Sell(0));
  EXPECT_EQ(Sells().size(), 1u);
  EXPECT_EQ(bitstamp.OpenOrders().size(), 1u);
  EXPECT_THAT(log, HasSubstr("sell btceur 0.5 at 7350: found on the exchange, not placed again"));
}

TEST_F(BitstampSellTest, LostAnswerOfARequestThatNeverArrivedIsPlacedAgain) {
  const std::string buy = bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.50000000");
  before[1] = [&] {
    bitstamp.Fill(buy);
    bitstamp.OverrideOnce("/sell/btceur/", testsupport::FakeResponse::Silence());
  };
  passes = 3;
  ASSERT_TRUE(Sell(0));
  EXPECT_EQ(Sells().size(), 2u);
  EXPECT_EQ(bitstamp.OpenOrders().size(), 1u);
}

// The exchange places the sell, then the connection, kept alive since the pass began, closes
// without a reply. The sell goes out once (libcurl would have sent it again on a new connection),
// the loss is logged, and the later passes find the order instead of placing it again.
TEST_F(BitstampSellTest, SellWhoseReplyIsLostOnAKeptConnectionIsPlacedOnce) {
  const std::string buy = bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.50000000");
  before[1] = [&] {
    bitstamp.Fill(buy);
    bitstamp.DropReplyOnce("/sell/btceur/");
  };
  passes = 5;
  ASSERT_TRUE(Sell(0));
  EXPECT_EQ(Sells().size(), 1u);
  EXPECT_EQ(bitstamp.OpenOrders().size(), 1u);
  EXPECT_THAT(log, HasSubstr("http: POST"));
  EXPECT_THAT(log, HasSubstr("sell btceur 0.5 at 7350: found on the exchange, not placed again"));
}

TEST_F(BitstampSellTest, FailedPassIsLoggedAndTheNextPassCatchesUp) {
  const std::string buy = bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.50000000");
  before[1] = [&] {
    bitstamp.Fill(buy);
    bitstamp.Override("/user_transactions/", FakeBitstamp::HtmlPage(502));
  };
  before[2] = [&] { bitstamp.ClearOverrides(); };
  passes = 2;
  ASSERT_TRUE(Sell(1));
  EXPECT_THAT(log, HasSubstr("502 Bad Gateway"));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"btceur", "0.5", "7350"}));
  EXPECT_THAT(Lines(), ElementsAre("Listening to Bitstamp...", HasSubstr("[FILLED...] ")));
  // One failure in listen (the history), one in the fills: one outage, told when it begins and
  // when it ends.
  EXPECT_THAT(Notices("title"), ElementsAre("Bitstamp - ERROR", "Bitstamp - INFO"));
}

TEST_F(BitstampSellTest, WallClockSteppedBackAnHourKeepsPassesOnTimeAndNoncesNew) {
  const std::string buy = bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.50000000");
  std::vector<net::Clock::SteadyPoint> passAt;
  before[1] = [&] { passAt.push_back(clock.Steady()); };
  before[2] = [&] {
    passAt.push_back(clock.Steady());
    clock.StepWall(-std::chrono::hours(1));  // a time sync sets the clock back
  };
  before[3] = [&] {
    passAt.push_back(clock.Steady());
    bitstamp.Fill(buy);
  };
  passes = 3;
  ASSERT_TRUE(Sell(0));
  ASSERT_EQ(passAt.size(), 3u);
  EXPECT_EQ(passAt[2] - passAt[1], std::chrono::seconds(60));
  // Every signed request after the step was taken (the fake refuses a nonce that is not new).
  EXPECT_THAT(Sells(), ElementsAre(Sent{"btceur", "0.5", "7350"}));
}

TEST_F(BitstampSellTest, DepositIsNeverAFill) {
  before[1] = [&] {
    bitstamp.AddTransaction(
        "", R"({"fee": "0.00", "btc_eur": null, "datetime": "2017-12-01 15:00:00", )"
            R"("usd": 0.0, "btc": "1.00000000", "type": "0", "id": 209895600, "eur": 0.0})");
  };
  passes = 1;
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(Lines(), ElementsAre("Listening to Bitstamp..."));
}

TEST_F(BitstampSellTest, StartUpErrorsEndSellBeforeListening) {
  bitstamp.Override("/open_orders/all/", FakeBitstamp::ErrorReply(R"("API key not found")"));
  auto status = Sell(2);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "API key not found");
  EXPECT_EQ(out.str(), "");
  EXPECT_THAT(pushover.Messages(), IsEmpty());
}

// Bitstamp sends the newest 100 transactions unless asked for more, and at most 1000 a page.
// Between two passes (an outage of hours, or a busy market) a ladder buy fills in parts and
// many trades of another order follow: the loop reads back page after page, sells every part
// once, and does not take the buy that left the open list for a cancelled one.
TEST(BitstampSell, FillsPushedBelowTheNewestPageAreStillSold) {
  for (const int later : {150, 2100}) {
    Rig rig;
    const std::string buy = rig.bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.30000000");
    const std::string other = rig.bitstamp.AddOpenOrder("etheur", 1, "400.00", "100.00000000");
    rig.before[1] = [&] {
      for (int part = 0; part < 3; ++part) rig.bitstamp.Fill(buy, "0.1");
      for (int trade = 0; trade < later; ++trade) rig.bitstamp.Fill(other, "0.01");
    };
    rig.passes = 2;
    ASSERT_TRUE(rig.Sell(0));
    EXPECT_THAT(rig.Sells(), ElementsAre(Sent{"btceur", "0.3", "7350"})) << later;
    EXPECT_EQ(rig.out.str().find("[CANCELLED]"), std::string::npos) << later;
    std::size_t fills = 0;
    for (const std::string& line : rig.Lines()) fills += line.starts_with("[FILLED...] ") ? 1 : 0;
    EXPECT_EQ(fills, 3u + later);
    EXPECT_THAT(rig.bitstamp.Problems(), IsEmpty());
  }
}

// A quiet pass reads one page of the history for the fills and one to tell executed orders
// from cancelled ones, however long the history is.
TEST_F(BitstampSellTest, QuietPassReadsOnePageOfTheHistoryTwice) {
  const std::string other = bitstamp.AddOpenOrder("etheur", 1, "400.00", "100.00000000");
  for (int trade = 0; trade < 2100; ++trade) bitstamp.Fill(other, "0.01");
  std::size_t before2 = 0;
  before[2] = [&] { before2 = bitstamp.Paths().size(); };
  passes = 2;
  ASSERT_TRUE(Sell(0));
  const auto paths = bitstamp.Paths();
  EXPECT_THAT(std::vector<std::string>(paths.begin() + static_cast<long>(before2), paths.end()),
              ElementsAre("/open_orders/all/", "/user_transactions/", "/user_transactions/"));
}

// A look back at the start, over the fake's history: the fills of 2017-12-01 lie well within a
// thousand days of the loop's clock.
const model::CatchUp kLookBack{std::chrono::hours(24 * 1000), false};

struct CatchUpCase {
  std::string name;
  // Fills buys, and adds sells of the user's, before the loop starts; `hold` for the loop.
  std::function<void(FakeBitstamp&)> before;
  model::Markets hold;
  std::vector<Sent> sent;
};

void PrintTo(const CatchUpCase& c, std::ostream* os) {
  *os << c.name;
}

class BitstampCatchUp : public testing::TestWithParam<CatchUpCase> {};

// A buy of 0.5 at 7000, filled at 15:00, is answered by a sell of 0.5 at 7350 placed later.
std::string FilledBuy(FakeBitstamp& b, const std::string& at = "2017-12-01 15:00:00.322000") {
  const std::string id =
      b.AddOpenOrder("btceur", 0, "7000.00", "0.50000000", "2017-12-01 14:00:00");
  b.Fill(id, "", at);
  return id;
}

TEST_P(BitstampCatchUp, AnswersTheFillsThatNoSellAnswers) {
  Rig rig;
  GetParam().before(rig.bitstamp);
  rig.passes = 1;
  ASSERT_TRUE(rig.Sell(0, GetParam().hold, 1.05, kLookBack)) << rig.log;
  EXPECT_EQ(rig.Sells(), GetParam().sent);
  EXPECT_THAT(rig.bitstamp.Problems(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitstampCatchUp,
    testing::Values(
        CatchUpCase{
            "NoSell", [](FakeBitstamp& b) { FilledBuy(b); }, {}, {Sent{"btceur", "0.5", "7350"}}},
        CatchUpCase{"ASellAlreadyOpen",
                    [](FakeBitstamp& b) {
                      FilledBuy(b);
                      b.AddOpenOrder("btceur", 1, "7350.00", "0.50000000", "2017-12-01 15:01:00");
                    },
                    {},
                    {}},
        CatchUpCase{"ASellOpenAndPartlyExecuted",
                    [](FakeBitstamp& b) {
                      FilledBuy(b);
                      const std::string sell = b.AddOpenOrder("btceur", 1, "7350.00", "0.50000000",
                                                              "2017-12-01 15:01:00");
                      b.Fill(sell, "0.2", "2017-12-01 15:02:00");
                    },
                    {},
                    {}},
        CatchUpCase{"ASellAlreadyExecuted",
                    [](FakeBitstamp& b) {
                      FilledBuy(b);
                      const std::string sell = b.AddOpenOrder("btceur", 1, "7350.00", "0.50000000",
                                                              "2017-12-01 15:01:00");
                      b.Fill(sell, "", "2017-12-01 15:02:00");
                    },
                    {},
                    {}},
        CatchUpCase{"ASellPlacedBeforeTheFill",
                    [](FakeBitstamp& b) {
                      b.AddOpenOrder("btceur", 1, "7350.00", "0.50000000", "2017-12-01 14:30:00");
                      FilledBuy(b);
                    },
                    {},
                    {Sent{"btceur", "0.5", "7350"}}},
        CatchUpCase{"TwoBuysAtOnePriceWithOneSellStanding",
                    [](FakeBitstamp& b) {
                      FilledBuy(b);
                      FilledBuy(b, "2017-12-01 15:00:30");
                      b.AddOpenOrder("btceur", 1, "7350.00", "0.50000000", "2017-12-01 15:01:00");
                    },
                    {},
                    {Sent{"btceur", "0.5", "7350"}}},
        CatchUpCase{"ASellAtAnotherPrice",
                    [](FakeBitstamp& b) {
                      FilledBuy(b);
                      b.AddOpenOrder("btceur", 1, "7400.00", "0.50000000", "2017-12-01 15:01:00");
                    },
                    {},
                    {Sent{"btceur", "0.5", "7350"}}},
        CatchUpCase{"AHeldMarketWithItsSliceSold",
                    [](FakeBitstamp& b) {
                      FilledBuy(b);
                      b.AddOpenOrder("btceur", 1, "7350.00", "0.01000000", "2017-12-01 15:01:00");
                    },
                    {"btceur"},
                    {}},
        CatchUpCase{"AHeldMarketWithoutASell",
                    [](FakeBitstamp& b) { FilledBuy(b); },
                    {"btceur"},
                    {Sent{"btceur", "0.01", "7350"}}},
        CatchUpCase{"ASellWhoseTimeCannotBeRead",
                    [](FakeBitstamp& b) {
                      FilledBuy(b);
                      b.AddOpenOrder("btceur", 1, "7350.00", "0.50000000", "");
                    },
                    {},
                    {}},
        CatchUpCase{"AFillBeforeTheWindow",
                    [](FakeBitstamp& b) { FilledBuy(b, "2016-01-01 00:00:00"); },
                    {},
                    {}}),
    [](const auto& info) { return info.param.name; });

TEST(BitstampSell, ACatchUpStartedTwiceAnswersEachFillOnce) {
  Rig first;
  FilledBuy(first.bitstamp);
  FilledBuy(first.bitstamp, "2017-12-01 15:00:30");
  first.bitstamp.SetPlacingTime("2017-12-01 16:00:00");
  first.passes = 1;
  ASSERT_TRUE(first.Sell(0, {}, 1.05, kLookBack)) << first.log;
  EXPECT_THAT(first.Sells(),
              ElementsAre(Sent{"btceur", "0.5", "7350"}, Sent{"btceur", "0.5", "7350"}));
  const auto lines = first.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_THAT(lines[0],
              testing::MatchesRegex("catch-up: buy [0-9]+ trade [0-9]+ btceur 0.5 at 7000 "
                                    "filled 2017-12-01T15:00:00Z: answered now, sell 0.5 "
                                    "at 7350"));
  EXPECT_THAT(lines[1],
              testing::EndsWith("filled 2017-12-01T15:00:30Z: answered now, sell 0.5 at 7350"));

  // The second start, on the same exchange, finds both sells and places nothing.
  const std::size_t sentBefore = first.Sells().size();
  first.out.str("");
  // The stop asked for at the end of the first run ends the second right after its start.
  ASSERT_TRUE(first.Sell(0, {}, 1.05, kLookBack)) << first.log;
  EXPECT_EQ(first.Sells().size(), sentBefore);
  const auto again = first.Lines();
  ASSERT_GE(again.size(), 2u);
  EXPECT_THAT(again[0], HasSubstr(": already answered by sell order "));
  EXPECT_THAT(again[1], HasSubstr(": already answered by sell order "));
  EXPECT_NE(again[0].substr(again[0].rfind(' ')), again[1].substr(again[1].rfind(' ')));
}

TEST(BitstampSell, ACatchUpTestOnlyPrints) {
  Rig rig;
  FilledBuy(rig.bitstamp);
  ASSERT_TRUE(rig.Sell(0, {}, 1.05, {kLookBack.window, true})) << rig.log;
  EXPECT_THAT(rig.Sells(), IsEmpty());
  EXPECT_THAT(rig.Lines(),
              ElementsAre(testing::EndsWith(": owed, would be answered by sell 0.5 at 7350")));
}

}  // namespace
