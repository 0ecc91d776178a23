// CEX.IO's sell loop through the adapter's Sell, against the fake CEX.IO and the fake Pushover
// over real sockets, with a clock that jumps from pass to pass.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cexio/client.h"
#include "cexio/endpoint.h"
#include "model/cexio/adapter.h"
#include "model/sell/sell_rig.h"
#include "support/fake_cexio.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testsupport::FakeCexIo;

struct Sent {
  std::string pair;
  std::string amount;
  std::string price;
  bool operator==(const Sent&) const = default;
};

// One CEX.IO sell loop, its fakes, and a script of what happens before each pass.
struct Rig : testsupport::SellRig {
  Rig() : cex({"KEY", "SECRET", "up123"}) {
    answers.insert({{"API key", "KEY"}, {"API secret", "SECRET"}, {"CEX.IO username", "up123"}});
    passes = 2;
    clock.StepOnEveryRead(std::chrono::microseconds(1));  // every nonce is new
    // No fake here leaves a request unanswered: the limit only has to outlast a loaded machine.
    services.http.requestTimeout = std::chrono::seconds(30);
    services.endpoints.Set(cexio::kRestEndpoint, cex.BaseUrl());
    adapter = std::make_unique<model::CexIo>(
        model::ExchangeInfo{"CexIo", "https://cex.io", {cex.BaseUrl(), ""}, {}, "United Kingdom"},
        services);
  }

  net::Status Sell(std::int64_t level, model::Markets hold = {}, double multiplier = 1.05) {
    return Logged([&] { return adapter->Sell(multiplier, hold, level, false, {}); });
  }
  // The sell orders that reached the exchange, as sent.
  std::vector<Sent> Sells() const {
    std::vector<Sent> sells;
    for (const auto& call : cex.Calls()) {
      if (call.path.starts_with("place_order/") && call.Value("type") == "sell") {
        sells.push_back({call.path.substr(12), call.Value("amount"), call.Value("price")});
      }
    }
    return sells;
  }
  // Cancels an order as the user would, on the website.
  void CancelByHand(const std::string& id) {
    cexio::Client user(cex.BaseUrl(), "KEY", "SECRET", "up123", {}, clock);
    ASSERT_TRUE(user.CancelOrder(id));
  }
  // An executed order of the archive as the loop prints it.
  static std::string Printed(const std::string& id, const std::string& type,
                             const std::string& price, const std::string& amount,
                             const std::string& pair) {
    return R"({"id":")" + id + R"(","type":")" + type + R"(","price":")" + price +
           R"(","amount":")" + amount + R"(","pending":"0","symbol1":")" + pair.substr(0, 3) +
           R"(","symbol2":")" + pair.substr(4) + R"("})";
  }

  FakeCexIo cex;
  std::unique_ptr<model::CexIo> adapter;
};

class CexIoSellTest : public testing::Test, public Rig {
 protected:
  void TearDown() override { EXPECT_THAT(cex.Problems(), IsEmpty()); }
};

TEST_F(CexIoSellTest, BuyExecutedBetweenTwoPassesGetsExactlyOneSell) {
  const std::string buy = cex.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.50000000");
  before[2] = [&] { cex.Fill(buy); };
  passes = 3;
  ASSERT_TRUE(Sell(2));

  EXPECT_THAT(asked, ElementsAre("API key", "API secret", "CEX.IO username",
                                 "Pushover Application Key", "Pushover User Key"));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"BTC/EUR", "0.5", "7350"}));
  const auto open = cex.OpenOrders();
  ASSERT_EQ(open.size(), 1u);
  // The executed buy is not reported as cancelled; the loop's own sell shows up as opened.
  EXPECT_THAT(Lines(),
              ElementsAre("Listening to CEX.IO...",
                          "[FILLED...] " + Printed(buy, "buy", "7000", "0.5", "BTC-EUR"),
                          "[OPEN.....] {\"id\":\"" + open[0].id +
                              R"(","type":"sell","price":"7350","amount":"0.5","pending":"0.5",)"
                              R"("symbol1":"BTC","symbol2":"EUR"})"));
  EXPECT_THAT(Notices("title"),
              ElementsAre("CEX.IO - INFO", "CEX.IO - Done Buy (Reason: Filled 0.500000 qty)",
                          "CEX.IO - Open Sell"));
  EXPECT_THAT(Notices("message"), testing::Contains(Printed(buy, "buy", "7000", "0.5", "BTC-EUR")));
}

TEST_F(CexIoSellTest, BuyCancelledAfterAPartWasExecutedGetsOneSellForThatPart) {
  const std::string buy = cex.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.50000000");
  const std::string untouched = cex.AddOpenOrder("BTC", "EUR", "buy", "6900", "0.50000000");
  before[2] = [&] {
    cex.CancelInPart(buy, "0.20000000");
    cex.CancelInPart(untouched, "0.00000000");
  };
  passes = 4;
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"BTC/EUR", "0.2", "7350"}));
  EXPECT_THAT(Notices("title"),
              testing::Contains("CEX.IO - Done Buy (Reason: Filled 0.200000 qty)"));
}

TEST_F(CexIoSellTest, WhatWasExecutedBeforeTheStartIsNeverAnswered) {
  cex.Fill(cex.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.50000000"));
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(Sells(), IsEmpty());
  EXPECT_THAT(Lines(), ElementsAre("Listening to CEX.IO..."));
}

TEST_F(CexIoSellTest, SellPriceIsRoundedToThePairsPrecision) {
  const std::string eth = cex.AddOpenOrder("ETH", "BTC", "buy", "0.05012345", "1.00000000");
  const std::string eur = cex.AddOpenOrder("ETH", "EUR", "buy", "401.2346", "1.00000000");
  before[1] = [&] {
    cex.Fill(eth);
    cex.Fill(eur);
  };
  passes = 1;
  ASSERT_TRUE(Sell(0));
  // Pairs in the order of the currency limits: ETH/EUR before ETH/BTC.
  EXPECT_THAT(Sells(),
              ElementsAre(Sent{"ETH/EUR", "1", "421.2963"}, Sent{"ETH/BTC", "1", "0.05262962"}));
}

TEST(CexIoSell, HoldListSellsTheSmallerOfTheFixedQuantityAndTheExecutedAmount) {
  struct Case {
    const char* symbol1;
    const char* symbol2;
    const char* price;
    const char* executed;
    const char* sold;
  } cases[] = {
      {"BTC", "EUR", "7000", "0.50000000", "0.01"},
      {"BTC", "EUR", "7000", "0.00400000", "0.004"},
      {"ETH", "EUR", "400", "3.00000000", "0.02"},
      {"LTC", "EUR", "300", "2.50000000", "2.5"},
  };
  for (const Case& c : cases) {
    Rig rig;
    // Below the pair's least amount the sell would wait for more: not what is checked here.
    rig.cex.SetMinLotSize("0.001");
    const std::string buy = rig.cex.AddOpenOrder(c.symbol1, c.symbol2, "buy", c.price, c.executed);
    rig.before[1] = [&] { rig.cex.Fill(buy); };
    rig.passes = 1;
    ASSERT_TRUE(rig.Sell(0, {"BTC-EUR", "ETH-EUR", "LTC-EUR"}));
    const auto sells = rig.Sells();
    ASSERT_EQ(sells.size(), 1u) << c.symbol1;
    EXPECT_EQ(sells[0].amount, c.sold) << c.symbol1 << " " << c.executed;
    // The base currency comes from the pair itself: no request for the markets beyond the one
    // list of pairs that the first read of the archive takes.
    const auto paths = rig.cex.Paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "currency_limits"), 1);
  }
}

TEST(CexIoSell, SellsBelowThePairsLeastAmountWaitForMoreAtTheirPrice) {
  Rig rig;  // CEX.IO lists 0.01 as every pair's least amount
  const std::string first = rig.cex.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.00400000");
  const std::string second = rig.cex.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.00800000");
  rig.before[1] = [&] { rig.cex.Fill(first); };
  rig.before[2] = [&] { rig.cex.Fill(second); };
  rig.passes = 2;
  ASSERT_TRUE(rig.Sell(1));
  EXPECT_THAT(rig.Sells(), ElementsAre(Sent{"BTC/EUR", "0.012", "7350"}));
  EXPECT_THAT(rig.Notices("message"),
              ElementsAre(HasSubstr("sell BTC-EUR 0.004 at 7350: below the exchange's minimum")));
}

struct LevelCase {
  std::int64_t level;
  std::vector<std::string> titles;
};

class CexIoNoticesByLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(CexIoNoticesByLevel, SendsWhatTheLevelAllows) {
  Rig rig;
  const std::string executed = rig.cex.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.50000000");
  const std::string cancelled = rig.cex.AddOpenOrder("BTC", "EUR", "buy", "6000", "0.50000000");
  rig.before[1] = [&] {
    rig.cex.Fill(executed);
    rig.CancelByHand(cancelled);
    rig.cex.AddOpenOrder("BTC", "EUR", "buy", "6500", "0.50000000");
    rig.cex.AddOpenOrder("ETH", "EUR", "sell", "500", "1.00000000");
    // An executed order of no known side: printed, never notified, never answered.
    rig.cex.AddArchived("LTC/EUR", R"({"id": "99", "type": "convert", "price": "300",)"
                                   R"( "amount": "1.00000000", "symbol1": "LTC",)"
                                   R"( "symbol2": "EUR", "status": "d"})");
  };
  // Pass 2 fails on the open orders: one error.
  rig.before[2] = [&] {
    rig.cex.Override("open_orders/", FakeCexIo::ErrorReply("Nonce must be incremented"));
  };
  rig.passes = 2;
  ASSERT_TRUE(rig.Sell(GetParam().level));
  EXPECT_THAT(rig.Notices("title"), ElementsAreArray(GetParam().titles));
  // Whatever the level, every line is printed and every error logged.
  EXPECT_THAT(rig.out.str(), HasSubstr("[CANCELLED] {\"id\":\"" + cancelled + "\""));
  EXPECT_THAT(rig.out.str(), Not(HasSubstr("[CANCELLED] {\"id\":\"" + executed + "\"")));
  EXPECT_EQ(rig.Lines().size(), 6u);
  EXPECT_THAT(rig.log, HasSubstr("Nonce must be incremented"));
  EXPECT_EQ(rig.Sells().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, CexIoNoticesByLevel,
    testing::Values(
        LevelCase{0, {}}, LevelCase{1, {"CEX.IO - ERROR"}},
        LevelCase{2,
                  {"CEX.IO - INFO", "CEX.IO - Open Sell",
                   "CEX.IO - Done Buy (Reason: Filled 0.500000 qty)", "CEX.IO - ERROR"}},
        LevelCase{3,
                  {"CEX.IO - INFO", "CEX.IO - Done Buy (Reason: Cancelled)", "CEX.IO - Open Buy",
                   "CEX.IO - Open Sell", "CEX.IO - Done Buy (Reason: Filled 0.500000 qty)",
                   "CEX.IO - ERROR"}},
        LevelCase{7,
                  {"CEX.IO - INFO", "CEX.IO - Done Buy (Reason: Filled 0.500000 qty)",
                   "CEX.IO - ERROR"}}),
    [](const testing::TestParamInfo<LevelCase>& info) {
      return "Level" + std::to_string(info.param.level);
    });

TEST_F(CexIoSellTest, FailedSellIsTriedAgainWithoutBlockingTheOtherBuys) {
  const std::string first = cex.AddOpenOrder("BTC", "USD", "buy", "7000", "0.50000000");
  const std::string second = cex.AddOpenOrder("BTC", "EUR", "buy", "6000", "0.20000000");
  before[1] = [&] {
    cex.Fill(first);
    cex.Fill(second);
    cex.OverrideOnce("place_order/BTC/USD",
                     FakeCexIo::ErrorReply("Error: Place order error: Insufficient funds."));
  };
  passes = 3;
  ASSERT_TRUE(Sell(1));
  // The second buy is answered in the pass where the first one's sell failed; the first one's
  // sell is placed once at a later pass.
  EXPECT_THAT(Sells(), ElementsAre(Sent{"BTC/USD", "0.5", "7350"}, Sent{"BTC/EUR", "0.2", "6300"},
                                   Sent{"BTC/USD", "0.5", "7350"}));
  EXPECT_EQ(cex.OpenOrders().size(), 2u);
  EXPECT_THAT(log, HasSubstr("Error: Place order error: Insufficient funds."));
  EXPECT_THAT(Notices("title"), ElementsAre("CEX.IO - ERROR"));
}

TEST_F(CexIoSellTest, LostAnswerDoesNotDoubleTheSell) {
  const std::string buy = cex.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.50000000");
  before[1] = [&] {
    cex.Fill(buy);
    cex.DropReplyOnce("place_order/BTC/EUR");
  };
  passes = 4;
  ASSERT_TRUE(Sell(0));
  EXPECT_EQ(Sells().size(), 1u);
  EXPECT_EQ(cex.OpenOrders().size(), 1u);
  EXPECT_THAT(log, HasSubstr("sell BTC-EUR 0.5 at 7350: found on the exchange, not placed again"));
}

// A failed archive request is a pass error; what was read before it is answered in that pass,
// and the next pass goes on from the pair that failed.
TEST_F(CexIoSellTest, FailedArchiveIsAPassErrorAndWhatWasReadIsStillAnswered) {
  const std::string buy = cex.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.50000000");
  before[1] = [&] {
    cex.Fill(buy);
    cex.Override("archived_orders/ETH/USD", FakeCexIo::HtmlPage(502));
  };
  before[2] = [&] { cex.ClearOverrides(); };
  passes = 2;
  ASSERT_TRUE(Sell(1));
  EXPECT_THAT(log, HasSubstr("502 Bad Gateway"));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"BTC/EUR", "0.5", "7350"}));
  EXPECT_THAT(Lines(), ElementsAre("Listening to CEX.IO...", HasSubstr("[FILLED...] "),
                                   HasSubstr("[OPEN.....] ")));
  EXPECT_THAT(Notices("title"), ElementsAre("CEX.IO - ERROR", "CEX.IO - INFO"));
  // The second pass asked for ETH/USD again.
  const auto paths = cex.Paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "archived_orders/ETH/USD"), 3);
}

TEST_F(CexIoSellTest, ArchivedOrderWithoutAPriceIsAReportedErrorNotASellAtZero) {
  before[1] = [&] {
    cex.AddArchived("BTC/EUR", R"({"id": "7", "type": "buy", "amount": "0.50000000",)"
                               R"( "symbol1": "BTC", "symbol2": "EUR", "status": "d"})");
  };
  passes = 1;
  ASSERT_TRUE(Sell(0));
  EXPECT_THAT(Sells(), IsEmpty());
  EXPECT_THAT(log, HasSubstr(R"(json: order: "price" is missing)"));
}

TEST_F(CexIoSellTest, StartUpErrorsEndSellBeforeListening) {
  cex.Override("open_orders/", FakeCexIo::ErrorReply("Invalid API key"));
  auto status = Sell(2);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "Invalid API key");
  EXPECT_EQ(out.str(), "");
  EXPECT_THAT(pushover.Messages(), IsEmpty());
}

}  // namespace

// CEX.IO allows 600 private requests per user in ten minutes. With 40 pairs, reading every
// pair's archive every pass (let alone once per status) runs into "Rate limit exceeded" within
// minutes; the loop reads the user's own pairs each pass and the others in turn, so a buy is
// answered whether the loop saw it open or it was placed and filled between two passes, and no
// request is ever refused.
TEST(CexIoSell, ManyPairsStayWithinTheRequestLimit) {
  struct Case {
    const char* name;
    bool seenOpen;  // placed before the start, or placed and filled between two passes
  } cases[] = {{"an open buy filled", true}, {"a buy never seen open", false}};
  for (const Case& c : cases) {
    Rig rig;
    std::vector<std::pair<std::string, std::string>> pairs{{"BTC", "EUR"}};
    for (int i = 0; i < 39; ++i) pairs.emplace_back("A" + std::to_string(10 + i), "USD");
    rig.cex.SetPairs(pairs);
    rig.cex.LimitRequests(600, 600);
    // The last pair: the turn comes to it only after all the others.
    const std::string buy =
        c.seenOpen ? rig.cex.AddOpenOrder("A48", "USD", "buy", "2", "10.00000000") : "";
    rig.passes = 20;
    for (std::size_t pass = 1; pass <= rig.passes; ++pass) {
      rig.before[pass] = [&rig, &c, &buy, pass] {
        rig.cex.SetTime(static_cast<std::int64_t>(pass) * 60);
        if (pass != 12) return;
        rig.cex.Fill(c.seenOpen ? buy
                                : rig.cex.AddOpenOrder("A48", "USD", "buy", "2", "10.00000000"));
      };
    }
    ASSERT_TRUE(rig.Sell(0));
    EXPECT_THAT(rig.Sells(), ElementsAre(Sent{"A48/USD", "10", "2.1"})) << c.name;
    EXPECT_EQ(rig.cex.RateLimited(), 0u) << c.name;
    EXPECT_THAT(rig.cex.Problems(), IsEmpty());
  }
}

// The archive's window of twelve months counts from when an order was placed; the loop asks by
// the time of the last trade, so a buy placed thirteen months ago that fills now is sold (and
// its leaving the open list is not taken for a cancellation).
TEST_F(CexIoSellTest, BuyPlacedLongAgoThatFillsNowIsSold) {
  const std::string buy = cex.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.50000000");
  before[2] = [&] {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(clock.Now().time_since_epoch()).count();
    cex.FillAt(buy, now - 395 * 24 * 3600, now);
  };
  passes = 3;
  ASSERT_TRUE(Sell(0));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"BTC/EUR", "0.5", "7350"}));
  EXPECT_THAT(out.str(), Not(HasSubstr("[CANCELLED]")));
}

// The start reads every pair; one that meets the request limit is asked again once the client
// has waited the limit out, instead of ending the loop before it listens.
TEST_F(CexIoSellTest, StartThatMeetsTheRequestLimitWaitsItOut) {
  cex.LimitRequests(5, 600);
  before[1] = [&] { cex.SetTime(600); };  // the client's pause after the refusal
  passes = 1;
  ASSERT_TRUE(Sell(0));
  EXPECT_THAT(Lines(), ElementsAre("Listening to CEX.IO..."));
  EXPECT_EQ(cex.RateLimited(), 1u);
  const auto paths = cex.Paths();
  EXPECT_EQ(
      std::count_if(paths.begin(), paths.end(),
                    [](const std::string& path) { return path.starts_with("archived_orders/"); }),
      7);
}
