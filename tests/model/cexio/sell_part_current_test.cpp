// CEX.IO's sell loop under today's protocol, through the adapter's Sell, against the fake of
// today's CEX.IO and the fake Pushover over real sockets, with a clock that jumps from pass to
// pass and the fake's time following it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cexio/current_client.h"
#include "cexio/endpoint.h"
#include "model/cexio/adapter.h"
#include "model/sell/sell_rig.h"
#include "support/fake_cexio_current.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testsupport::FakeCurrentCexIo;

struct Sent {
  std::string pair;
  std::string amount;
  std::string price;
  bool operator==(const Sent&) const = default;
};

std::int64_t Ms(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

constexpr std::int64_t kHourMs = 3600LL * 1000;

// One CEX.IO sell loop of today's protocol, its fakes, and a script of what happens before each
// pass.
struct Rig : testsupport::SellRig {
  Rig() : cex({"KEY", "SECRET"}) {
    services.api = net::ApiGeneration::current;
    answers.insert({{"API key", "KEY"}, {"API secret", "SECRET"}, {"CEX.IO sub-account", "sub1"}});
    passes = 2;
    services.http.requestTimeout = std::chrono::seconds(30);
    services.endpoints.Set(cexio::kRestEndpoint, cex.BaseUrl());
    cex.SetTime(Ms(clock.Now()));
    // The fake's time follows the clock's from pass to pass, as CEX.IO's follows the world's.
    clock.OnWake([this](std::size_t sleeps) {
      cex.SetTime(Ms(clock.Now()));
      if (const auto step = before.find(sleeps); step != before.end()) step->second();
      if (sleeps > passes) stop.Request();
    });
    adapter = std::make_unique<model::CexIo>(
        model::ExchangeInfo{"CexIo", "https://cex.io", {cex.BaseUrl(), ""}, {}, "United Kingdom"},
        services);
  }

  net::Status Sell(std::int64_t level, double multiplier = 1.05) {
    return Logged([&] { return adapter->Sell(multiplier, {}, level, false, {}); });
  }
  // The sell orders that reached the exchange, as sent.
  std::vector<Sent> Sells() const {
    std::vector<Sent> sells;
    for (const auto& call : cex.Calls()) {
      if (call.path == "do_my_new_order" && call.Value("side") == "SELL") {
        sells.push_back({call.Value("currency1") + "-" + call.Value("currency2"),
                         call.Value("amountCcy1"), call.Value("price")});
      }
    }
    return sells;
  }
  // The calls of `action` whose body has `member`.
  std::vector<testsupport::FakeCurrentCexIoCall> CallsWith(const std::string& action,
                                                           const std::string& member) const {
    std::vector<testsupport::FakeCurrentCexIoCall> calls;
    for (const auto& call : cex.Calls()) {
      if (call.path == action && call.Has(member)) calls.push_back(call);
    }
    return calls;
  }
  std::string OpenBuy(const std::string& pair, const std::string& price,
                      const std::string& amount) {
    return cex.AddOpenOrder(pair, "BUY", price, amount);
  }

  FakeCurrentCexIo cex;
  std::unique_ptr<model::CexIo> adapter;
};

class CexIoCurrentSellTest : public testing::Test, public Rig {
 protected:
  void TearDown() override { EXPECT_THAT(cex.Problems(), IsEmpty()); }
};

TEST_F(CexIoCurrentSellTest, FilledBuyGetsExactlyOneSellForTheSubAccount) {
  const std::string buy = OpenBuy("BTC-EUR", "7000.0", "0.50000000");
  before[2] = [&] { cex.Fill(buy); };
  passes = 4;
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(asked, ElementsAre("API key", "API secret", "CEX.IO sub-account",
                                 "Pushover Application Key", "Pushover User Key"));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"BTC-EUR", "0.5", "7350"}));
  const auto placed = CallsWith("do_my_new_order", "clientOrderId");
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].Value("accountId"), "sub1");
  const auto open = cex.OpenOrders();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].side, "SELL");
  // The filled buy is not reported as cancelled; the loop's own sell shows up as opened.
  EXPECT_THAT(Lines(), ElementsAre("Listening to CEX.IO...", HasSubstr("[FILLED...] {\"id\":\"" + buy),
                                   HasSubstr("[OPEN.....] {\"id\":\"" + open[0].orderId)));
  EXPECT_THAT(Notices("title"),
              ElementsAre("CEX.IO - INFO", "CEX.IO - Done Buy (Reason: Filled 0.500000 qty)",
                          "CEX.IO - Open Sell"));
}

TEST_F(CexIoCurrentSellTest, WhatWasFilledBeforeTheStartIsNeverAnswered) {
  cex.Fill(OpenBuy("BTC-EUR", "7000.0", "0.50000000"));
  passes = 3;
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(Sells(), IsEmpty());
  EXPECT_THAT(Lines(), ElementsAre("Listening to CEX.IO..."));
}

// The archive picks orders by when CEX.IO took them: a buy taken long before the reading's usual
// window that fills now is read all the same, and one older than the archive's whole window is
// asked for by its id. None is taken for a cancellation.
TEST(CexIoCurrentSell, BuyTakenLongAgoThatFillsNowIsSoldOnce) {
  const struct {
    const char* name;
    std::int64_t agoMs;
    bool byId;
  } cases[] = {{"a minute ago", 60'000, false},
               {"three hours ago", 3 * kHourMs, false},
               {"four hundred days ago", 400 * 24 * kHourMs, true}};
  for (const auto& c : cases) {
    Rig rig;
    const std::int64_t now = Ms(rig.clock.Now());
    rig.cex.SetTime(now - c.agoMs);
    const std::string buy = rig.OpenBuy("BTC-EUR", "7000.0", "0.50000000");
    rig.cex.SetTime(now);
    rig.before[3] = [&] { rig.cex.Fill(buy); };
    rig.passes = 5;
    ASSERT_TRUE(rig.Sell(0)) << c.name;
    EXPECT_THAT(rig.Sells(), ElementsAre(Sent{"BTC-EUR", "0.5", "7350"})) << c.name;
    EXPECT_THAT(rig.out.str(), Not(HasSubstr("[CANCELLED]"))) << c.name;
    EXPECT_EQ(rig.CallsWith("get_my_orders", "orderId").size(), c.byId ? 1u : 0u) << c.name;
    EXPECT_THAT(rig.cex.Problems(), IsEmpty()) << c.name;
  }
}

// More closed orders than one page: the reading goes on to the next page, where the buy that
// filled lies behind a thousand orders taken after it.
TEST_F(CexIoCurrentSellTest, ReadsEveryPageOfTheArchive) {
  const std::string buy = OpenBuy("BTC-EUR", "7000.0", "0.50000000");
  before[2] = [&] {
    cex.SetTime(Ms(clock.Now()) + 1000);
    for (int i = 0; i < 1200; ++i) {
      cex.Cancel(cex.AddOpenOrder("ETH-EUR", "BUY", "400.00", "1.00000000"));
    }
    cex.Fill(buy);
  };
  passes = 3;
  ASSERT_TRUE(Sell(0));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"BTC-EUR", "0.5", "7350"}));
  std::vector<std::string> pages;
  for (const auto& call : CallsWith("get_my_orders", "pageNumber")) {
    EXPECT_EQ(call.Value("archived"), "true");
    EXPECT_EQ(call.Value("pageSize"), "1000");
    EXPECT_FALSE(call.Has("pair"));
    pages.push_back(call.Value("pageNumber"));
  }
  // The start, then the pass of the fill over two pages, then the next pass over the same two.
  EXPECT_THAT(pages, Contains("1"));
  EXPECT_EQ(std::count(pages.begin(), pages.end(), "1"), 2) << testing::PrintToString(pages);
}

TEST_F(CexIoCurrentSellTest, BuyCancelledAfterAPartWasFilledGetsOneSellForThatPart) {
  const std::string buy = OpenBuy("BTC-EUR", "7000.0", "0.50000000");
  const std::string untouched = OpenBuy("BTC-EUR", "6900.0", "0.50000000");
  before[2] = [&] {
    cex.Fill(buy, "0.20000000");
    cex.Cancel(buy);
    cex.Cancel(untouched);
  };
  passes = 4;
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"BTC-EUR", "0.2", "7350"}));
  EXPECT_THAT(Notices("title"), Contains("CEX.IO - Done Buy (Reason: Filled 0.200000 qty)"));
  EXPECT_THAT(Lines(), Contains(HasSubstr("[CANCELLED] {\"id\":\"" + untouched)));
}

// The sell is placed but its reply is lost: the loop finds it by its clientOrderId at once and
// never places a second one.
TEST_F(CexIoCurrentSellTest, SellWhoseReplyWasLostIsFoundByItsClientOrderId) {
  const std::string buy = OpenBuy("BTC-EUR", "7000.0", "0.50000000");
  before[1] = [&] {
    cex.Fill(buy);
    cex.DropReplyOnce("do_my_new_order");
  };
  passes = 4;
  ASSERT_TRUE(Sell(0));
  EXPECT_EQ(Sells().size(), 1u);
  ASSERT_EQ(cex.OpenOrders().size(), 1u);
  const auto looked = CallsWith("get_my_orders", "clientOrderId");
  ASSERT_EQ(looked.size(), 1u);
  EXPECT_EQ(looked[0].Value("clientOrderId"), cex.OpenOrders()[0].clientOrderId);
  // Found at once, the sell is the loop's like any other: no unknown outcome to tell of.
  EXPECT_THAT(Notices("title"), Not(Contains("CEX.IO - ERROR")));
  EXPECT_THAT(log, Not(HasSubstr("found on the exchange")));
}

TEST_F(CexIoCurrentSellTest, RejectedSellIsReportedAndPlacedAgainLater) {
  const std::string buy = OpenBuy("BTC-EUR", "7000.0", "0.50000000");
  before[1] = [&] {
    cex.Fill(buy);
    cex.OverrideOnce("do_my_new_order", FakeCurrentCexIo::RejectedReply(405, "Insufficient funds"));
  };
  passes = 3;
  ASSERT_TRUE(Sell(1));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"BTC-EUR", "0.5", "7350"}, Sent{"BTC-EUR", "0.5", "7350"}));
  EXPECT_EQ(cex.OpenOrders().size(), 1u);
  EXPECT_THAT(log, HasSubstr("Insufficient funds"));
  EXPECT_THAT(Notices("title"), ElementsAre("CEX.IO - ERROR"));
  // A refusal is certain: nothing is looked for.
  EXPECT_THAT(CallsWith("get_my_orders", "clientOrderId"), IsEmpty());
}

// CEX.IO answers nothing for two hours, while a buy is placed and filled between two passes, never
// seen open: the failed readings keep the window where the last good one left it, so the first
// reading after the outage still reaches back to the buy.
TEST_F(CexIoCurrentSellTest, ABuyFilledDuringALongOutageIsSoldOnceItEnds) {
  std::string buy;
  before[2] = [&] {
    buy = OpenBuy("BTC-EUR", "7000.0", "0.50000000");
    cex.Fill(buy);
    cex.Override("get_my_orders", FakeCurrentCexIo::HtmlPage(502));
  };
  before[3] = [&] {
    clock.Advance(std::chrono::hours(2));
    cex.SetTime(Ms(clock.Now()));
  };
  before[4] = [&] { cex.ClearOverrides(); };
  passes = 5;
  ASSERT_TRUE(Sell(1));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"BTC-EUR", "0.5", "7350"}));
  EXPECT_THAT(log, HasSubstr("502"));
  EXPECT_THAT(Lines(), Contains(HasSubstr("[FILLED...] {\"id\":\"" + buy)));
}

// BTC-EUR's least order is 0.0001 BTC and 10 EUR in the fake's list of pairs.
TEST_F(CexIoCurrentSellTest, SellsBelowThePairsLeastOrderWaitForMoreAtTheirPrice) {
  const std::string first = OpenBuy("BTC-EUR", "7000.0", "0.00100000");
  const std::string second = OpenBuy("BTC-EUR", "7000.0", "0.00200000");
  before[1] = [&] { cex.Fill(first); };
  before[2] = [&] { cex.Fill(second); };
  passes = 2;
  ASSERT_TRUE(Sell(1));
  EXPECT_THAT(Sells(), ElementsAre(Sent{"BTC-EUR", "0.003", "7350"}));
  EXPECT_THAT(Notices("message"),
              ElementsAre(HasSubstr("sell BTC-EUR 0.001 at 7350: below the exchange's minimum")));
}

// Each pass asks for the open orders and one page of the archive; the list of pairs is read once
// an hour. At one pass a minute that is far within the documented 300 requests a minute.
TEST_F(CexIoCurrentSellTest, QuietPassesAskTwiceEach) {
  passes = 30;
  ASSERT_TRUE(Sell(0));
  EXPECT_EQ(cex.Calls().size(), 3u + 2 * 30) << testing::PrintToString(cex.Paths());
}

TEST_F(CexIoCurrentSellTest, StartUpErrorsEndSellBeforeListening) {
  cex.Override("get_my_orders", FakeCurrentCexIo::ErrorReply("Authorization Failed", 401));
  auto status = Sell(2);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "Authorization Failed");
  EXPECT_EQ(out.str(), "");
  EXPECT_THAT(pushover.Messages(), IsEmpty());
}

}  // namespace
