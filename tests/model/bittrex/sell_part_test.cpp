// Bittrex's sell loop through the adapter's Sell, against the fake Bittrex and the fake Pushover
// over real sockets, with a clock that jumps from pass to pass; the hourly renewal of orders that
// are 14 days old included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bittrex/client.h"
#include "bittrex/endpoint.h"
#include "bittrex/time.h"
#include "model/bittrex/adapter.h"
#include "model/sell/sell_rig.h"
#include "support/fake_bittrex.h"

namespace {

using namespace std::chrono;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testsupport::FakeBittrex;

struct Placed {
  std::string path;
  std::string market;
  std::string quantity;
  std::string rate;
  bool operator==(const Placed&) const = default;
};

// One Bittrex sell loop, its fakes, and a script of what happens before each pass.
struct Rig : testsupport::SellRig {
  Rig() : bittrex({"k3yBx7", "s3cretBx9"}) {
    answers.insert({{"API key", "k3yBx7"}, {"API secret", "s3cretBx9"}});
    passes = 2;
    // No fake here leaves a request unanswered: the limit only has to outlast a loaded machine.
    services.http.requestTimeout = seconds(30);
    services.endpoints.Set(bittrex::kRestEndpoint, bittrex.BaseUrl());
    adapter = std::make_unique<model::Bittrex>(
        model::ExchangeInfo{"Bittrex", "https://bittrex.com", {bittrex.BaseUrl(), ""}, {}, "USA"},
        services);
  }

  net::Status Sell(std::int64_t level, model::Markets hold = {}, double multiplier = 1.05) {
    return Logged([&] { return adapter->Sell(multiplier, hold, level, false); });
  }
  // The orders placed by the loop, as sent.
  std::vector<Placed> Orders() const {
    std::vector<Placed> placed;
    for (const auto& call : bittrex.Calls()) {
      if (call.path == "market/selllimit" || call.path == "market/buylimit") {
        placed.push_back(
            {call.path, call.Value("market"), call.Value("quantity"), call.Value("rate")});
      }
    }
    return placed;
  }
  std::vector<std::string> Cancels() const {
    std::vector<std::string> uuids;
    for (const auto& call : bittrex.Calls()) {
      if (call.path == "market/cancel") uuids.push_back(call.Value("uuid"));
    }
    return uuids;
  }
  // The open order `uuid` as the loop prints it.
  static std::string Open(const std::string& uuid, const std::string& market,
                          const std::string& type, const std::string& quantity,
                          const std::string& limit) {
    return R"({"OrderUuid":")" + uuid + R"(","Exchange":")" + market +
           R"(","TimeStamp":"0001-01-01T00:00:00","OrderType":")" + type + R"(","Limit":)" + limit +
           R"(,"Quantity":)" + quantity + R"(,"QuantityRemaining":)" + quantity +
           R"(,"Commission":0,"Price":0,"PricePerUnit":0})";
  }

  FakeBittrex bittrex;
  std::unique_ptr<model::Bittrex> adapter;
};

class BittrexSellTest : public testing::Test, public Rig {
 protected:
  void TearDown() override { EXPECT_THAT(bittrex.Problems(), IsEmpty()); }
};

TEST_F(BittrexSellTest, BuyFilledBetweenTwoPassesGetsExactlyOneSell) {
  const std::string buy = bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.50000000", "0.01230000");
  before[2] = [&] { bittrex.Fill(buy); };
  passes = 3;
  ASSERT_TRUE(Sell(2));

  EXPECT_THAT(
      asked, ElementsAre("API key", "API secret", "Pushover Application Key", "Pushover User Key"));
  EXPECT_THAT(Orders(),
              ElementsAre(Placed{"market/selllimit", "BTC-LTC", "1.50000000", "0.01291500"}));
  const auto open = bittrex.OpenOrders();
  ASSERT_EQ(open.size(), 1u);
  const std::string filled =
      R"({"OrderUuid":")" + buy +
      R"(","Exchange":"BTC-LTC","TimeStamp":"2014-07-09T04:01:00","OrderType":"LIMIT_BUY",)"
      R"("Limit":0.0123,"Quantity":1.5,"QuantityRemaining":0,"Commission":0,"Price":0.01845,)"
      R"("PricePerUnit":0.0123})";
  EXPECT_THAT(Lines(), ElementsAre("Listening to Bittrex...", "[FILLED...] " + filled,
                                   "[OPEN.....] " + Open(open[0].uuid, "BTC-LTC", "LIMIT_SELL",
                                                         "1.5", "0.012915")));
  EXPECT_THAT(Notices("title"),
              ElementsAre("Bittrex - INFO", "Bittrex - Done Buy (Reason: Filled 1.500000 qty)",
                          "Bittrex - Open Sell"));
  EXPECT_THAT(Notices("message"), Contains(filled));
}

TEST_F(BittrexSellTest, WhatWasClosedBeforeTheStartIsNeverAnswered) {
  bittrex.AddClosedOrder("BTC-LTC", "LIMIT_BUY", "1.50000000", "0.01230000");
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(Orders(), IsEmpty());
  EXPECT_THAT(Lines(), ElementsAre("Listening to Bittrex..."));
}

TEST_F(BittrexSellTest, FailedSellDoesNotKeepTheNextFillsFromTheirSells) {
  const std::string one = bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.00000000", "0.01000000");
  const std::string two = bittrex.AddOpenOrder("BTC-ETH", "LIMIT_BUY", "2.00000000", "0.05000000");
  before[1] = [&] {
    bittrex.Fill(one);
    bittrex.Fill(two);  // newest first: answered first
    bittrex.OverrideOnce("market/selllimit", FakeBittrex::Refusal("INSUFFICIENT_FUNDS"));
  };
  passes = 3;
  ASSERT_TRUE(Sell(1));
  EXPECT_THAT(Orders(),
              ElementsAre(Placed{"market/selllimit", "BTC-ETH", "2.00000000", "0.05250000"},
                          Placed{"market/selllimit", "BTC-LTC", "1.00000000", "0.01050000"},
                          Placed{"market/selllimit", "BTC-ETH", "2.00000000", "0.05250000"}));
  EXPECT_EQ(bittrex.OpenOrders().size(), 2u);
  EXPECT_THAT(log, HasSubstr("INSUFFICIENT_FUNDS"));
  EXPECT_THAT(Notices("title"), ElementsAre("Bittrex - ERROR"));
}

TEST_F(BittrexSellTest, OrderCancelledInPartSellsWhatWasBoughtAndAnUntradedOneNothing) {
  const std::string part = bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "2.00000000", "0.01000000");
  const std::string none = bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "3.00000000", "0.00900000");
  before[1] = [&] {
    bittrex.Fill(part, "1.25000000");
    bittrex.Fill(none, "3.00000000");
  };
  passes = 1;
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(Orders(),
              ElementsAre(Placed{"market/selllimit", "BTC-LTC", "0.75000000", "0.01050000"}));
  // Both closed orders are printed; only the traded one is told as filled.
  EXPECT_EQ(Lines().size(), 3u);
  EXPECT_THAT(Notices("title"),
              ElementsAre("Bittrex - INFO", "Bittrex - Done Buy (Reason: Filled 0.750000 qty)"));
}

TEST(BittrexSell, HoldListSellsTheSmallerOfTheFixedQuantityAndTheFill) {
  struct Case {
    const char* market;
    const char* filled;
    const char* sold;
    bool marketsFail;
  } cases[] = {
      {"USDT-BTC", "1.50000000", "0.01000000", false},
      {"USDT-BTC", "0.00400000", "0.00400000", false},
      {"BTC-ETH", "1.50000000", "0.02000000", false},
      {"BTC-LTC", "1.50000000", "1.50000000", false},
      {"USDT-BTC", "1.50000000", "1.50000000", true},
  };
  for (const Case& c : cases) {
    Rig rig;
    const std::string buy = rig.bittrex.AddOpenOrder(c.market, "LIMIT_BUY", c.filled, "0.01230000");
    rig.before[1] = [&] {
      rig.bittrex.Fill(buy);
      if (c.marketsFail) {
        rig.bittrex.Override("public/getmarkets", FakeBittrex::Raw("<html></html>", 502));
      }
    };
    rig.passes = 1;
    ASSERT_TRUE(rig.Sell(0, {"USDT-BTC", "BTC-ETH", "BTC-LTC"}));
    const auto orders = rig.Orders();
    ASSERT_EQ(orders.size(), 1u) << c.market;
    EXPECT_EQ(orders[0].quantity, c.sold) << c.market << " " << c.filled;
  }
}

struct LevelCase {
  std::int64_t level;
  std::vector<std::string> titles;
};

class BittrexNoticesByLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(BittrexNoticesByLevel, SendsWhatTheLevelAllows) {
  Rig rig;
  // The user's own client draws nonces from the same clock.
  rig.clock.StepOnEveryRead(microseconds(1));
  const std::string filled =
      rig.bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.50000000", "0.01230000");
  const std::string cancelled =
      rig.bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.00000000", "0.01100000");
  rig.before[1] = [&] {
    rig.bittrex.Fill(filled);
    bittrex::BittrexClient user(rig.bittrex.BaseUrl(), "k3yBx7", "s3cretBx9", {}, rig.clock);
    ASSERT_TRUE(user.Cancel(cancelled));
    ASSERT_TRUE(user.BuyLimit("BTC-LTC", 1, 0.0105));
  };
  // Pass 2 fails on the open orders: one error.
  rig.before[2] = [&] {
    rig.bittrex.Override("market/getopenorders", FakeBittrex::Refusal("APIKEY_INVALID"));
  };
  rig.passes = 2;
  ASSERT_TRUE(rig.Sell(GetParam().level));
  EXPECT_THAT(rig.Notices("title"), ElementsAreArray(GetParam().titles));
  // Whatever the level, every line is printed and every error logged: the start, the cancelled
  // buy, the opened buy, the filled buy.
  EXPECT_EQ(rig.Lines().size(), 4u);
  EXPECT_THAT(rig.log, HasSubstr("APIKEY_INVALID"));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, BittrexNoticesByLevel,
    testing::Values(
        LevelCase{0, {}}, LevelCase{1, {"Bittrex - ERROR"}},
        LevelCase{2,
                  {"Bittrex - INFO", "Bittrex - Done Buy (Reason: Filled 1.500000 qty)",
                   "Bittrex - ERROR"}},
        LevelCase{3,
                  {"Bittrex - INFO", "Bittrex - Done Buy (Reason: Cancelled)", "Bittrex - Open Buy",
                   "Bittrex - Done Buy (Reason: Filled 1.500000 qty)", "Bittrex - ERROR"}}),
    [](const testing::TestParamInfo<LevelCase>& info) {
      return "Level" + std::to_string(info.param.level);
    });

// The renewal runs with passes 25 minutes apart and a clock that stands still between readings,
// so that the first renewal pass comes at the third pass, exactly 75 minutes after the start.
struct RenewalRig : Rig {
  // The first renewal pass is the first pass more than an hour after the start.
  explicit RenewalRig(minutes period = minutes(25)) {
    services.pollPeriod = period;
    start = clock.Now();
    renewalAt = start + period * (minutes(60) / period + 1);
    // Orders placed by the loop are new.
    bittrex.SetPlacedAt(bittrex::FormatTime(renewalAt));
  }
  // How many account/getorder requests asked for order `uuid`, or for any order.
  std::size_t Lookups(const std::string& uuid = "") const {
    std::size_t lookups = 0;
    for (const auto& call : bittrex.Calls()) {
      if (call.path == "account/getorder" && (uuid.empty() || call.Value("uuid") == uuid)) {
        ++lookups;
      }
    }
    return lookups;
  }
  // Bittrex's text of the time `age` before the renewal pass.
  std::string OpenedAgo(hours age) const { return bittrex::FormatTime(renewalAt - age); }

  net::Clock::TimePoint start;
  net::Clock::TimePoint renewalAt;
};

class BittrexRenewalTest : public testing::Test, public RenewalRig {
 protected:
  void TearDown() override { EXPECT_THAT(bittrex.Problems(), IsEmpty()); }
};

TEST_F(BittrexRenewalTest, OrdersOf336HoursAreRenewedAndOf335HoursLeft) {
  const std::string old =
      bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.00000000", "0.01000000", OpenedAgo(336h));
  const std::string young =
      bittrex.AddOpenOrder("BTC-LTC", "LIMIT_SELL", "2.00000000", "0.02000000", OpenedAgo(335h));
  // Three passes, the pause of the renewal, and one pass more that sees the renewed order.
  passes = 5;
  ASSERT_TRUE(Sell(3));
  EXPECT_THAT(Cancels(), ElementsAre(old));
  EXPECT_THAT(Orders(),
              ElementsAre(Placed{"market/buylimit", "BTC-LTC", "1.00000000", "0.01000000"}));
  // Placed again five seconds after its cancel.
  EXPECT_THAT(clock.Sleeps(), Contains(renewalAt + seconds(5)));
  const auto open = bittrex.OpenOrders();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].uuid, young);
  EXPECT_THAT(Lines(), ElementsAre("Listening to Bittrex...",
                                   "[CANCELLED] " + Open(old, "BTC-LTC", "LIMIT_BUY", "1", "0.01"),
                                   "[OPEN.....] " +
                                       Open(open[1].uuid, "BTC-LTC", "LIMIT_BUY", "1", "0.01")));
  // Every open order's detail is looked up once in the renewal pass, nothing before it, and the
  // cancelled order once more for what its cancel left.
  EXPECT_EQ(Lookups(young), 1u);
  EXPECT_EQ(Lookups(old), 2u);
  EXPECT_EQ(Lookups(), 3u);
}

TEST_F(BittrexRenewalTest, NextRenewalComesAnHourAfterThePreviousEnded) {
  const std::string order =
      bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.00000000", "0.01000000", OpenedAgo(335h));
  // Passes at 25, 50, 75 (renewal), 100, 125, 150 (renewal) minutes.
  passes = 6;
  ASSERT_TRUE(Sell(0));
  // At the second renewal pass the order is 336 hours and 75 minutes old.
  EXPECT_THAT(Cancels(), ElementsAre(order));
  // Its age is looked at in the two renewal passes, and what its cancel left once after it.
  EXPECT_EQ(Lookups(order), 3u);
  EXPECT_EQ(Lookups(), 3u);
}

TEST_F(BittrexRenewalTest, TradeBeforeTheCancelShrinksThePlacingAgain) {
  const std::string old =
      bittrex.AddOpenOrder("BTC-LTC", "LIMIT_SELL", "1.00000000", "0.02000000", OpenedAgo(400h));
  // The order trades in part after the loop read its age, while its cancel is on the way.
  bittrex.HoldOnce("market/cancel");
  std::thread trade([&] {
    ASSERT_TRUE(bittrex.WaitUntilHeld(seconds(20)));
    bittrex.Trade(old, "0.40000000");
    bittrex.Release();
  });
  passes = 5;
  ASSERT_TRUE(Sell(0));
  trade.join();
  EXPECT_THAT(Cancels(), ElementsAre(old));
  EXPECT_THAT(Orders(),
              ElementsAre(Placed{"market/selllimit", "BTC-LTC", "0.40000000", "0.02000000"}));
  ASSERT_EQ(bittrex.OpenOrders().size(), 1u);
  EXPECT_EQ(bittrex.OpenOrders()[0].quantity, "0.40000000");
}

TEST(BittrexRenewal, UnansweredCancelIsLookedUpAndPlacedAgainOnceWhenItWasCarriedOut) {
  struct Case {
    const char* name;
    bool carriedOut;
    std::size_t lookups;
  } cases[] = {
      // Its age, then whether the cancel closed it.
      {"carried out, its reply lost", true, 2},
      // Its age, then twice whether the cancel closed it: a late cancel may still land.
      {"not carried out", false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenewalRig rig;
    const std::string old = rig.bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.00000000",
                                                     "0.01000000", rig.OpenedAgo(400h));
    if (c.carriedOut) {
      rig.bittrex.DropReplyOnce("market/cancel");
    } else {
      rig.bittrex.OverrideOnce("market/cancel", FakeBittrex::HtmlPage(502));
    }
    // Three passes, the pause, and two passes more before the next renewal pass.
    rig.passes = 6;
    ASSERT_TRUE(rig.Sell(1));
    EXPECT_THAT(rig.Cancels(), ElementsAre(old));
    EXPECT_EQ(rig.Lookups(old), c.lookups);
    const auto open = rig.bittrex.OpenOrders();
    ASSERT_EQ(open.size(), 1u);
    if (c.carriedOut) {
      EXPECT_THAT(rig.Orders(),
                  ElementsAre(Placed{"market/buylimit", "BTC-LTC", "1.00000000", "0.01000000"}));
      EXPECT_NE(open[0].uuid, old);
    } else {
      EXPECT_THAT(rig.Orders(), IsEmpty());
      EXPECT_EQ(open[0].uuid, old);
      EXPECT_THAT(rig.log, HasSubstr("not cancelled, left as it is"));
    }
    EXPECT_THAT(rig.Notices("title"), ElementsAre("Bittrex - ERROR"));
    EXPECT_THAT(rig.bittrex.Problems(), IsEmpty());
  }
}

TEST(BittrexRenewal, RefusedPlacingIsTriedAfterGrowingPausesAndToldAtMostHourly) {
  // Passes five minutes apart: the renewal pass comes at 65 minutes.
  RenewalRig rig(minutes(5));
  rig.bittrex.AddOpenOrder("BTC-LTC", "LIMIT_SELL", "1.00000000", "0.02000000",
                           rig.OpenedAgo(500h));
  rig.bittrex.Override("market/selllimit", FakeBittrex::Refusal("MIN_TRADE_REQUIREMENT_NOT_MET"));
  // The passes up to 180 minutes, and the pause of the renewal.
  rig.passes = 36 + 1;
  ASSERT_TRUE(rig.Sell(1));
  // Refused at 65 minutes, tried again at the next pass, then after 2, 4, 8, 16 and 32 minutes:
  // at the passes of 70, 75, 80, 90, 110 and 145 minutes. The next try is due at 205 minutes.
  EXPECT_EQ(rig.Orders().size(), 7u);
  // The first refusal is told, and the next one an hour or more later; every one is logged.
  EXPECT_THAT(rig.Notices("title"), ElementsAre("Bittrex - ERROR", "Bittrex - ERROR"));
  std::size_t logged = 0;
  for (const std::string& line : testsupport::Lines(rig.log)) {
    logged += line.find("MIN_TRADE_REQUIREMENT_NOT_MET") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(logged, 7u);
  EXPECT_THAT(rig.bittrex.Problems(), IsEmpty());
}

TEST(BittrexRenewal, CancelledOrderThatCannotBeReadIsToldAtMostHourly) {
  // Passes five minutes apart: the renewal pass comes at 65 minutes, and its pause is the
  // fourteenth sleep. From then on Bittrex answers no look-up of an order.
  RenewalRig rig(minutes(5));
  rig.bittrex.AddOpenOrder("BTC-LTC", "LIMIT_SELL", "1.00000000", "0.02000000",
                           rig.OpenedAgo(500h));
  rig.before[14] = [&] { rig.bittrex.Override("account/getorder", FakeBittrex::HtmlPage(502)); };
  rig.passes = 36 + 1;
  ASSERT_TRUE(rig.Sell(1));
  EXPECT_THAT(rig.Orders(), IsEmpty());
  // Read after the pause and at each of the 23 passes after it; told at 65 and 125 minutes.
  EXPECT_THAT(rig.Notices("title"), ElementsAre("Bittrex - ERROR", "Bittrex - ERROR"));
  std::size_t logged = 0;
  for (const std::string& line : testsupport::Lines(rig.log)) {
    logged += line.find("502") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(logged, 24u);
}

TEST(BittrexRenewal, LostAnswerTakesNeitherTheRenewedOrderNorTheLoopsSellForItsOwn) {
  // A renewed sell and the loop's sell for a filled buy stand at one market, price and quantity.
  struct Case {
    const char* name;
    std::size_t lostAt;  // the sleep ahead of the placing whose answer is lost
  } cases[] = {
      // The loop's sell goes out in the third pass, before the renewal.
      {"the loop's sell", 3},
      // The renewal places again after its pause, the fourth sleep.
      {"the renewal", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenewalRig rig;
    rig.bittrex.AddOpenOrder("BTC-LTC", "LIMIT_SELL", "1.00000000", "0.01050000",
                             rig.OpenedAgo(500h));
    const std::string buy =
        rig.bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.00000000", "0.01000000");
    // Bittrex answers the next placing with a server error and places nothing.
    const auto lose = [&] {
      rig.bittrex.OverrideOnce("market/selllimit", FakeBittrex::HtmlPage(500));
    };
    rig.before[3] = [&] {
      rig.bittrex.Fill(buy);
      if (c.lostAt == 3) lose();
    };
    if (c.lostAt == 4) rig.before[4] = lose;
    // Three passes, the pause, and two passes more.
    rig.passes = 6;
    ASSERT_TRUE(rig.Sell(0));
    const Placed sell{"market/selllimit", "BTC-LTC", "1.00000000", "0.01050000"};
    // The lost one is placed again: both stand.
    EXPECT_THAT(rig.Orders(), ElementsAre(sell, sell, sell));
    std::size_t sells = 0;
    for (const auto& order : rig.bittrex.OpenOrders()) sells += order.type == "LIMIT_SELL" ? 1 : 0;
    EXPECT_EQ(sells, 2u);
    EXPECT_THAT(rig.log, Not(HasSubstr("found on the exchange")));
    EXPECT_THAT(rig.bittrex.Problems(), IsEmpty());
  }
}

TEST_F(BittrexRenewalTest, FailedCancelPlacesNothing) {
  const std::string old =
      bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.00000000", "0.01000000", OpenedAgo(400h));
  bittrex.Override("market/cancel", FakeBittrex::Refusal("ORDER_NOT_OPEN"));
  passes = 4;
  ASSERT_TRUE(Sell(1));
  EXPECT_THAT(Cancels(), ElementsAre(old));
  EXPECT_THAT(Orders(), IsEmpty());
  EXPECT_EQ(bittrex.OpenOrders().size(), 1u);
  EXPECT_THAT(Notices("title"), ElementsAre("Bittrex - ERROR"));
  EXPECT_THAT(log, HasSubstr("ORDER_NOT_OPEN"));
}

TEST_F(BittrexRenewalTest, FailedPlacingIsTriedAgainAtALaterPassOnce) {
  const std::string old =
      bittrex.AddOpenOrder("BTC-LTC", "LIMIT_SELL", "1.00000000", "0.02000000", OpenedAgo(500h));
  bittrex.OverrideOnce("market/selllimit", FakeBittrex::Refusal("INSUFFICIENT_FUNDS"));
  // Three passes, the pause, and three passes more.
  passes = 7;
  ASSERT_TRUE(Sell(0));
  const Placed again{"market/selllimit", "BTC-LTC", "1.00000000", "0.02000000"};
  EXPECT_THAT(Orders(), ElementsAre(again, again));
  EXPECT_EQ(bittrex.OpenOrders().size(), 1u);
  EXPECT_THAT(log, HasSubstr("INSUFFICIENT_FUNDS"));
}

TEST_F(BittrexRenewalTest, LostAnswerOfThePlacingDoesNotPlaceItTwice) {
  bittrex.AddOpenOrder("BTC-LTC", "LIMIT_SELL", "1.00000000", "0.02000000", OpenedAgo(500h));
  // The order is placed, but its answer comes as a server error.
  bittrex.OverrideOnce(
      "market/selllimit",
      FakeBittrex::Raw(R"({"success": true, "message": "", "result": null})", 500));
  bool placedByHand = false;
  // The user's own client draws nonces from the same clock.
  clock.StepOnEveryRead(microseconds(1));
  before[5] = [&] {
    // The fake answered with the error and placed nothing: place it as Bittrex would have.
    bittrex::BittrexClient user(bittrex.BaseUrl(), "k3yBx7", "s3cretBx9", {}, clock);
    placedByHand = user.SellLimit("BTC-LTC", 1, 0.02).has_value();
  };
  passes = 7;
  ASSERT_TRUE(Sell(0));
  EXPECT_TRUE(placedByHand);
  // The loop's one attempt, and the order that stands for it.
  EXPECT_EQ(Orders().size(), 2u);
  EXPECT_EQ(bittrex.OpenOrders().size(), 1u);
  EXPECT_THAT(log, HasSubstr("found on the exchange, not placed again"));
}

TEST_F(BittrexRenewalTest, OrderWhoseOpeningCannotBeReadIsLeftAlone) {
  bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.00000000", "0.01000000", "9 July 2014");
  passes = 3;
  ASSERT_TRUE(Sell(1));
  EXPECT_THAT(Cancels(), IsEmpty());
  EXPECT_THAT(Orders(), IsEmpty());
  EXPECT_THAT(log, HasSubstr("parsing time \"9 July 2014\""));
  EXPECT_THAT(Notices("title"), ElementsAre("Bittrex - ERROR"));
}

}  // namespace
