/*
 * Drives the polling sell loop over the in-memory exchange, one pass at a time, and checks what it
 * leaves behind: sell requests, output lines, notices, log text and the number of debts still
 * owed. Start takes the first snapshots, so what a test puts on the exchange before it is old to
 * the loop, and what comes after it is news to the next pass. A sell placed in one pass shows up
 * among the open orders in the following one, which is why many tests run a pass or two more than
 * the sell itself needs. The fixture leaves the clock alone; tests about pauses, hourly notices
 * and forgetting advance it themselves or through the timed fixture's PassFor.
 */
#include "model/sell/poll_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/sell/fake_poll_part.h"
#include "support/test_clock.h"
#include "support/text_lines.h"

namespace {

using fake::Fill;
using fake::Order;
using fake::Outcome;
using fake::SentSell;
using model::OrderSide;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The loop works on the exchange, clock, stop token and reporter by reference, and the reporter on
// `out` and `notices`. Members are destroyed in reverse order, so `report` and `loop` must stay
// declared after all that they use.
class PollLoopTest : public testing::Test {
 protected:
  // At level 2 opened orders and fills are notified as well as errors; at level 1 the tests see
  // errors alone. The exchange's first orders and fills must be set before this call.
  void Start(std::int64_t level = 2, model::Markets hold = {}, double multiplier = 1.05) {
    report = std::make_unique<model::PollReporter>("Fake", level, out, notices);
    loop = std::make_unique<model::PollLoop>(exchange, *report, multiplier, std::move(hold), clock,
                                             stop);
    // A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_TRUE(loop->Start());
  }
  // One pass, with what it wrote to the log.
  std::string Pass() {
    // Googletest allows one stderr capture at a time, so Pass must not be called while a test
    // holds a capture of its own, as those around Finish do.
    testing::internal::CaptureStderr();
    loop->Pass();
    return testing::internal::GetCapturedStderr();
  }
  std::vector<std::string> Lines() const { return testsupport::Lines(out.str()); }

  fake::Exchange exchange;
  testsupport::TestClock clock;
  net::StopToken stop;
  fake::RecordingNotifier notices;
  std::ostringstream out;
  std::unique_ptr<model::PollReporter> report;
  std::unique_ptr<model::PollLoop> loop;
};

// The fill t1 is in the history when the loop starts, so it counts as dealt with before. Without
// that rule every restart would sell old buys again.
TEST_F(PollLoopTest, WhatTheFirstSnapshotsHoldIsNeverActedOn) {
  exchange.open = {Order("1", OrderSide::Buy, "btceur", 1, 6000)};
  exchange.fills = {Fill("t1", "0", OrderSide::Buy, "btceur", 0.5, 7000)};
  Start();
  Pass();
  EXPECT_THAT(Lines(), IsEmpty());
  EXPECT_THAT(exchange.sent, IsEmpty());
}

TEST_F(PollLoopTest, BuyFilledBetweenTwoPassesGetsOneSellAtTheMultipliedPrice) {
  exchange.open = {Order("1", OrderSide::Buy, "btceur", 0.5, 7000)};
  Start();
  Pass();
  // Leaving the open list is not enough: without the entry in `executed`, order 1 would be
  // reported as cancelled. The fill t1 is what makes the loop sell, at 7000 * 1.05 = 7350. The
  // second pass sees t1 in the history again and must not answer it twice.
  exchange.open.clear();
  exchange.executed.insert("1");
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  Pass();
  Pass();
  EXPECT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 0.5, 7350}));
  // Executed, not cancelled; then the loop's own sell order shows up as opened.
  EXPECT_THAT(Lines(), ElementsAre("[FILLED...] {\"id\":\"t1\"}", "[OPEN.....] {\"id\":\"S1\"}"));
}

// 0.00012345 * 1.05 is 0.0001296225, which 8 decimals make 0.00012962. 6999.99 * 1.05 is
// 7349.9895, which 2 decimals make 7349.99.
TEST_F(PollLoopTest, SellPriceIsRoundedToTheMarketsPrecision) {
  Start();
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "xrpbtc", 100, 0.00012345));
  exchange.fills.push_back(Fill("t2", "2", OrderSide::Buy, "btceur", 0.1, 6999.99));
  Pass();
  EXPECT_THAT(exchange.sent,
              ElementsAre(SentSell{"xrpbtc", 100, 0.00012962}, SentSell{"btceur", 0.1, 7349.99}));
}

TEST_F(PollLoopTest, OpenedAndCancelledOrdersAreReported) {
  exchange.open = {Order("1", OrderSide::Buy, "btceur", 1, 6000),
                   Order("2", OrderSide::Buy, "btceur", 1, 6100)};
  Start();
  // Order 1 is gone and not in `executed`, so it was cancelled; order 3 is new. Order 2 is in both
  // snapshots and gives no line.
  exchange.open = {Order("2", OrderSide::Buy, "btceur", 1, 6100),
                   Order("3", OrderSide::Sell, "btceur", 1, 8000)};
  Pass();
  EXPECT_THAT(Lines(), ElementsAre("[CANCELLED] {\"id\":\"1\"}", "[OPEN.....] {\"id\":\"3\"}"));
}

// Fills are summed by market and price, even across buy orders: t1, t2 and t3 make 0.25 + 0.25 +
// 0.5 = 1 at 7350, though t3 belongs to order 2. The price keeps t4 apart, the market t5. The sell
// fill t6 is reported like the others but answered with nothing.
TEST_F(PollLoopTest, FillsOfOneBuyAtOnePriceInOnePassAreSoldTogether) {
  Start();
  exchange.fills = {Fill("t1", "1", OrderSide::Buy, "btceur", 0.25, 7000),
                    Fill("t2", "1", OrderSide::Buy, "btceur", 0.25, 7000),
                    Fill("t3", "2", OrderSide::Buy, "btceur", 0.5, 7000),
                    Fill("t4", "3", OrderSide::Buy, "btceur", 0.5, 6000),
                    Fill("t5", "4", OrderSide::Buy, "etheur", 1, 7000),
                    Fill("t6", "5", OrderSide::Sell, "btceur", 1, 7000)};
  Pass();
  EXPECT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 1, 7350}, SentSell{"btceur", 0.5, 6300},
                                         SentSell{"etheur", 1, 7350}));
  EXPECT_EQ(Lines().size(), 6u);
  EXPECT_EQ(notices.sent.size(), 6u);
}

// The same price would join these two into 0.75 if the exchange merged; here each fill keeps its
// own request.
TEST_F(PollLoopTest, WithoutMergingEveryBuyFillGetsItsOwnSell) {
  exchange.merges = false;
  Start();
  exchange.fills = {Fill("t1", "1", OrderSide::Buy, "btceur", 0.25, 7000),
                    Fill("t2", "2", OrderSide::Buy, "btceur", 0.5, 7000)};
  Pass();
  EXPECT_THAT(exchange.sent,
              ElementsAre(SentSell{"btceur", 0.25, 7350}, SentSell{"btceur", 0.5, 7350}));
}

TEST_F(PollLoopTest, OrderFilledInPartsOverTwoPassesHasEveryPartSoldOnce) {
  exchange.open = {Order("1", OrderSide::Buy, "btceur", 1, 7000)};
  Start();
  // The open order shrinks by the part that filled, 1 - 0.4 = 0.6. It is still open, so the change
  // gives no cancellation, and the fill alone tells how much to sell.
  exchange.open = {Order("1", OrderSide::Buy, "btceur", 0.6, 7000)};
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.4, 7000));
  Pass();
  exchange.open.clear();
  exchange.executed.insert("1");
  // The history now holds both parts. Only t2 is new, so 0.6 is sold and not the order's full 1.
  exchange.fills.push_back(Fill("t2", "1", OrderSide::Buy, "btceur", 0.6, 7000));
  Pass();
  Pass();
  EXPECT_THAT(exchange.sent,
              ElementsAre(SentSell{"btceur", 0.4, 7350}, SentSell{"btceur", 0.6, 7350}));
}

// A fill is known by its key for some time after it was last listed. If the loop compared only
// with the previous reply, t1 would look new in the third pass and be sold twice.
TEST_F(PollLoopTest, FillMissingFromOneReplyIsNotNewWhenItComesBack) {
  Start();
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  Pass();
  const auto history = exchange.fills;
  exchange.fills.clear();  // the exchange answers with an empty history once
  Pass();
  exchange.fills = history;
  Pass();
  EXPECT_EQ(exchange.sent.size(), 1u);
}

TEST_F(PollLoopTest, HoldListSellsTheFixedQuantityButNeverMoreThanWasBought) {
  struct Case {
    const char* market;
    double filled;
    double sold;
  } cases[] = {
      {"btceur", 0.5, 0.01},    {"btceur", 0.004, 0.004}, {"etheur", 3, 0.02},
      {"etheur", 0.015, 0.015}, {"xrpeur", 100, 100},     {"ltceur", 2, 2},
  };
  Start(2, {"btceur", "etheur", "xrpeur", "ltceur"});
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    // Each fill gets an order and a price of its own, from 1001 up, so that no two are merged and
    // the requests can be matched to the cases by index.
    exchange.fills.push_back(Fill(std::string("t").append(std::to_string(n)), std::to_string(n),
                                  OrderSide::Buy, c.market, c.filled, 1000 + n));
  }
  Pass();
  ASSERT_EQ(exchange.sent.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(exchange.sent[i].quantity, cases[i].sold)
        << cases[i].market << " " << cases[i].filled;
  }
}

TEST_F(PollLoopTest, MarketNotOnTheHoldListSellsTheWholeFill) {
  Start(2, {"etheur"});
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  Pass();
  EXPECT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 0.5, 7350}));
}

// The first retry needs no wait beyond the next pass. The second pass places the sell, and the
// third shows that the debt is settled and reports the order as opened.
TEST_F(PollLoopTest, RefusedSellIsTriedAgainAtTheNextPassAndPlacedOnce) {
  Start();
  exchange.outcomes = {Outcome::Refused};
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  const std::string firstLog = Pass();
  EXPECT_THAT(firstLog, HasSubstr("Minimum order size is 5.0 EUR."));
  EXPECT_EQ(loop->OwedSells(), 1u);
  Pass();
  Pass();
  EXPECT_THAT(exchange.sent,
              ElementsAre(SentSell{"btceur", 0.5, 7350}, SentSell{"btceur", 0.5, 7350}));
  EXPECT_EQ(loop->OwedSells(), 0u);
  EXPECT_THAT(notices.Titles(), ElementsAre("Fake - Done Buy (Reason: Filled 0.500000 qty)",
                                            "Fake - ERROR", "Fake - Open Sell"));
}

// Level 1 leaves only the errors. Unlike refusals, unanswered requests are neither spaced out nor
// held to one notice an hour: each pass tries again, and the three failures give three notices
// before the fourth request, with no outcome left in the script, is placed.
TEST_F(PollLoopTest, EachUnansweredAttemptOfAnOwedSellIsReported) {
  Start(1);
  exchange.outcomes = {Outcome::Unanswered, Outcome::Unanswered, Outcome::Unanswered};
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  for (int i = 0; i < 4; ++i) Pass();
  EXPECT_EQ(exchange.sent.size(), 4u);
  EXPECT_THAT(notices.Titles(), ElementsAre("Fake - ERROR", "Fake - ERROR", "Fake - ERROR"));
}

// After an error without an answer the loop cannot know whether the order exists, so it looks
// before it sends again. The second pass finds a new sell of the same market, quantity and price
// among the open orders and settles the debt with it.
TEST_F(PollLoopTest, LostAnswerIsNotPlacedAgainWhenTheOrderStands) {
  Start();
  exchange.outcomes = {Outcome::Lost};
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  Pass();
  const std::string log = Pass();
  Pass();
  EXPECT_EQ(exchange.sent.size(), 1u);
  EXPECT_THAT(log, HasSubstr("sell btceur 0.5 at 7350: found on the exchange, not placed again"));
  EXPECT_EQ(loop->OwedSells(), 0u);
}

// The order never stands in the open list, so the proof has to come from the history: the sell
// fill of 0.5 at 7350.
TEST_F(PollLoopTest, LostAnswerIsNotPlacedAgainWhenTheOrderWasExecutedAtOnce) {
  Start();
  exchange.outcomes = {Outcome::LostAndExecuted};
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  Pass();
  Pass();
  Pass();
  EXPECT_EQ(exchange.sent.size(), 1u);
}

TEST_F(PollLoopTest, LostSellsExecutedAtOnceAtTwoPricesEachSettleTheirOwnDebt) {
  Start();
  exchange.merges = false;
  // The debts are 0.5 at 7350 and 0.5 at 7455. A sell executed at or above the owed price can
  // settle a debt. Were the fill at 7455 spent on the lower debt, the one at 7350 could not settle
  // the higher, and a third request would go out.
  exchange.outcomes = {Outcome::LostAndExecuted, Outcome::LostAndExecuted};
  exchange.fills = {Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000),
                    Fill("t2", "2", OrderSide::Buy, "btceur", 0.5, 7100)};
  Pass();
  // The exchange lists its newest fills first: the sell at 7455 comes before the one at 7350,
  // and may answer the debt at 7350 too, but only it answers the debt at 7455.
  std::ranges::reverse(exchange.fills);
  Pass();
  Pass();
  EXPECT_EQ(exchange.sent.size(), 2u);
  EXPECT_EQ(loop->OwedSells(), 0u);
}

// The quantity and market match, so the price alone tells the two orders apart. With no proof
// found, the second pass sends the sell again.
TEST_F(PollLoopTest, SellExecutedBelowTheOwedPriceIsNoProof) {
  Start();
  exchange.outcomes = {Outcome::Unanswered};
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  Pass();
  // A limit sell at 7350 is never executed at 7300: this is some other order.
  exchange.fills.push_back(Fill("t9", "9", OrderSide::Sell, "btceur", 0.5, 7300));
  Pass();
  EXPECT_EQ(exchange.sent.size(), 2u);
}

// Order 9 equals the owed sell in every respect but stood in the first snapshot, before the
// request went out. Its execution afterwards must not settle the debt, or the buy would stay
// without a sell.
TEST_F(PollLoopTest, SellThatStoodBeforeTheAttemptIsNoProof) {
  exchange.open = {Order("9", OrderSide::Sell, "btceur", 0.5, 7350)};
  Start();
  exchange.outcomes = {Outcome::Unanswered};
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  Pass();
  exchange.open.clear();
  exchange.executed.insert("9");
  exchange.fills.push_back(Fill("t9", "9", OrderSide::Sell, "btceur", 0.5, 7350));
  Pass();
  EXPECT_EQ(exchange.sent.size(), 2u);
}

TEST_F(PollLoopTest, LostSellIsTriedAgainOnlyOnceItsMarketsExecutionsWereRead) {
  Start();
  exchange.outcomes = {Outcome::LostAndExecuted};
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  // The history of btceur is read a part at a time and leaves it out for two passes.
  exchange.unread.insert("btceur");
  // Counts the fills there before the pass, here 1. What PlaceSell adds behind them is the
  // execution to hide.
  const auto hide = exchange.fills.size();
  Pass();
  // The hidden fills are copied before the resize drops them. While the market is unread, finding
  // no execution proves nothing, so the loop must neither settle the debt nor send again.
  auto held = std::vector<model::PolledFill>(exchange.fills.begin() + static_cast<std::ptrdiff_t>(hide),
                                             exchange.fills.end());
  exchange.fills.resize(hide);
  Pass();
  Pass();
  EXPECT_EQ(exchange.sent.size(), 1u);
  // Once read, the execution of the lost sell settles the debt.
  exchange.unread.clear();
  exchange.fills.insert(exchange.fills.end(), held.begin(), held.end());
  Pass();
  Pass();
  EXPECT_EQ(exchange.sent.size(), 1u);
  EXPECT_EQ(loop->OwedSells(), 0u);
}

TEST_F(PollLoopTest, OneStandingOrderSettlesOnlyOneOfTwoEqualDebts) {
  Start();
  // The first request leaves S1 standing, the second leaves nothing. In the next pass S1 could
  // match either debt, but once it has settled one it is used up, so the other is sent again as
  // the third request.
  exchange.outcomes = {Outcome::Lost, Outcome::Unanswered};
  exchange.merges = false;
  exchange.fills = {Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000),
                    Fill("t2", "2", OrderSide::Buy, "btceur", 0.5, 7000)};
  Pass();
  Pass();
  EXPECT_EQ(exchange.sent.size(), 3u);
  EXPECT_EQ(loop->OwedSells(), 0u);
}

// A step that fails leaves its snapshot as it was, so the changes are still news to the first pass
// that succeeds.
TEST_F(PollLoopTest, FailedPassStepsAreReportedAndTheNextPassCatchesUp) {
  exchange.open = {Order("1", OrderSide::Buy, "btceur", 1, 6000)};
  Start();
  exchange.open = {Order("2", OrderSide::Sell, "btceur", 1, 8000)};
  exchange.fills.push_back(Fill("t1", "7", OrderSide::Buy, "btceur", 0.5, 7000));
  exchange.failOpen = true;
  exchange.failFills = true;
  const std::string log = Pass();
  EXPECT_THAT(log, HasSubstr("open orders: connection refused"));
  EXPECT_THAT(Lines(), IsEmpty());
  exchange.failOpen = false;
  // The open orders can be read again, but not whether order 1 was executed. The loop writes
  // nothing yet, not even that order 2 opened, because a snapshot taken over now would lose the
  // fate of order 1.
  exchange.failExecuted = true;  // the history that tells cancelled from executed
  Pass();
  EXPECT_THAT(Lines(), IsEmpty());
  exchange.failExecuted = false;
  exchange.failFills = false;
  Pass();
  EXPECT_THAT(Lines(), ElementsAre("[CANCELLED] {\"id\":\"1\"}", "[OPEN.....] {\"id\":\"2\"}",
                                   "[FILLED...] {\"id\":\"t1\"}"));
  // Each of the first two passes had two failures: the open orders and the fills, then the
  // executed check and the fills. That makes the 4 in the closing message.
  EXPECT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 0.5, 7350}));
  // Two passes of failures are one outage: one notice, and one when the exchange answers again.
  EXPECT_THAT(notices.Titles(),
              ElementsAre("Fake - ERROR", "Fake - Open Sell",
                          "Fake - Done Buy (Reason: Filled 0.500000 qty)", "Fake - INFO"));
  EXPECT_THAT(notices.Messages().back(),
              HasSubstr("Fake answers again, after 4 failures"));
}

TEST_F(PollLoopTest, OutageIsToldOnceThenHourlyAndItsEndOnce) {
  Start();
  exchange.failFills = true;
  std::string log;
  // A pass a minute for three hours.
  for (int minute = 1; minute <= 180; ++minute) {
    clock.Advance(std::chrono::minutes(1));
    log += Pass();
  }
  exchange.failFills = false;
  clock.Advance(std::chrono::minutes(1));
  Pass();
  clock.Advance(std::chrono::minutes(1));
  // One more good pass, to show that the end of the outage is not told twice.
  Pass();
  // The first failure, a reminder after each hour, and the end.
  EXPECT_THAT(notices.Titles(),
              ElementsAre("Fake - ERROR", "Fake - ERROR", "Fake - ERROR", "Fake - INFO"));
  EXPECT_THAT(notices.Messages().back(),
              HasSubstr("Fake answers again, after 180 failures in 180 minutes"));
  // Every failure is in the log.
  std::size_t logged = 0;
  // Searching on from one past the last match counts each occurrence once and ends when none is
  // left.
  for (std::size_t at = log.find("history:"); at != std::string::npos;
       at = log.find("history:", at + 1)) {
    ++logged;
  }
  EXPECT_EQ(logged, 180u);
}

TEST_F(PollLoopTest, SellBelowTheMarketsMinimumWaitsForMoreAtItsPrice) {
  // A minimum can be an amount or a value in the quote currency; the 0 leaves the other one
  // without effect.
  exchange.minimums["btceur"] = {.amount = 0.01, .value = 0};
  exchange.minimums["etheur"] = {.amount = 0, .value = 10};
  exchange.merges = false;
  Start();
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.004, 7000));
  exchange.fills.push_back(Fill("t2", "2", OrderSide::Buy, "etheur", 0.004, 2000));
  // 0.004 BTC is below 0.01, and 0.004 ETH at 2100 is worth 8.4, below 10. Neither is sent, so no
  // request is wasted on a sure refusal, but both stay owed.
  Pass();
  EXPECT_THAT(exchange.sent, IsEmpty());
  // Another part at another price is kept apart; one at the same price joins the first.
  exchange.fills.push_back(Fill("t3", "3", OrderSide::Buy, "btceur", 0.004, 6000));
  exchange.fills.push_back(Fill("t4", "4", OrderSide::Buy, "btceur", 0.004, 7000));
  // The parts at 7350 now add up to 0.008, still too little. They are summed although the exchange
  // does not merge fills, since apart they could never reach the minimum. Adding the part at 6300
  // would make 0.012, but it must not be sold at another price.
  Pass();
  EXPECT_THAT(exchange.sent, IsEmpty());
  exchange.fills.push_back(Fill("t5", "5", OrderSide::Buy, "btceur", 0.004, 7000));
  exchange.fills.push_back(Fill("t6", "6", OrderSide::Buy, "etheur", 0.001, 2000));
  Pass();
  Pass();
  // 0.012 BTC reaches the minimum; 0.005 ETH at 2100 is worth 10.5 EUR.
  EXPECT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 0.012, 7350},
                                         SentSell{"etheur", 0.005, 2100}));
  EXPECT_EQ(loop->OwedSells(), 1u);  // 0.004 BTC at 6300
  // Told once per market and price, not once per part.
  std::size_t told = 0;
  for (const std::string& message : notices.Messages()) {
    told += message.find("below the exchange's minimum") != std::string::npos ? 1 : 0;
  }
  // The three are BTC at 7350, ETH at 2100 and BTC at 6300.
  EXPECT_EQ(told, 3u);
  testing::internal::CaptureStderr();
  // A debt that never reached the minimum would vanish silently at the end of the run if Finish
  // did not log it.
  loop->Finish();
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("sell btceur 0.004 at 6300: not placed"));
}

TEST_F(PollLoopTest, RecordThatCannotBeWrittenIsReportedAndTheOthersGoOn) {
  Start();
  auto broken = Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000);
  // The record serves the report only. A failure in it costs the output line, while the sell is
  // worked out from the fill's own fields.
  broken.json = net::Fail("json: unsupported value: NaN");
  exchange.fills = {broken, Fill("t2", "2", OrderSide::Buy, "etheur", 1, 2000)};
  const std::string log = Pass();
  EXPECT_THAT(log, HasSubstr("json: unsupported value: NaN"));
  EXPECT_THAT(Lines(), ElementsAre("[FILLED...] {\"id\":\"t2\"}"));
  EXPECT_EQ(exchange.sent.size(), 2u) << "the fill is still sold";
}

// The refused sell is still waiting for its next try when the run ends, so the log is where a
// reader learns which order to place by hand.
TEST_F(PollLoopTest, FinishLogsTheSellsStillOwed) {
  Start();
  exchange.outcomes = {Outcome::Refused};
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  Pass();
  testing::internal::CaptureStderr();
  loop->Finish();
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("sell btceur 0.5 at 7350: not placed"));
}

// Passes one minute apart on the test clock, as the ticker runs them.
class TimedPollLoopTest : public PollLoopTest {
 protected:
  // Runs passes until `minutes` have gone by; returns the minutes at which sells were sent.
  std::vector<int> PassFor(int minutes) {
    std::vector<int> sentAt;
    for (int minute = 1; minute <= minutes; ++minute) {
      clock.Advance(std::chrono::minutes(1));
      // One entry is added for each request, so a minute with two sells would appear twice.
      // Minutes restart at 1 with every call, while the clock and the loop's pauses carry on.
      const std::size_t before = exchange.sent.size();
      log += Pass();
      for (std::size_t i = before; i < exchange.sent.size(); ++i) sentAt.push_back(minute);
    }
    return sentAt;
  }

  std::string log;  // what the passes wrote to the log
};

TEST_F(TimedPollLoopTest, SellRefusedForGoodIsTriedWithGrowingPausesAndNotifiedOnceAnHour) {
  Start(1);
  // Far more refusals than tries, because an empty script would place the order and end the test
  // early.
  exchange.outcomes = std::deque<Outcome>(100, Outcome::Refused);
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  const std::vector<int> sentAt = PassFor(60);
  // The next pass, then pauses of 2, 4, 8, 16 and 32 minutes.
  EXPECT_THAT(sentAt, ElementsAre(1, 2, 4, 8, 16, 32));
  EXPECT_THAT(notices.Titles(), ElementsAre("Fake - ERROR"));
  // Every refusal is in the log.
  std::size_t logged = 0;
  for (auto at = log.find("Minimum order size"); at != std::string::npos;
       at = log.find("Minimum order size", at + 1)) {
    ++logged;
  }
  EXPECT_EQ(logged, 6u);
  // Then an hour at the most between two tries, and a notice an hour.
  EXPECT_THAT(PassFor(180), ElementsAre(4, 64, 124)) << "minutes after the first hour";
  EXPECT_EQ(notices.Titles().size(), 4u);
  EXPECT_EQ(loop->OwedSells(), 1u);
  testing::internal::CaptureStderr();
  loop->Finish();
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("sell btceur 0.5 at 7350: not placed"));
}

TEST_F(TimedPollLoopTest, RefusedSellIsPlacedOnceTheRefusalLifts) {
  Start();
  exchange.outcomes = {Outcome::Refused, Outcome::Refused, Outcome::Refused};
  exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  // Refusals at minutes 1, 2 and 4 stretch the pauses to 1, 2 and 4 minutes. The refusal is lifted
  // by minute 8, and the placed order ends the tries.
  EXPECT_THAT(PassFor(10), ElementsAre(1, 2, 4, 8));
  EXPECT_EQ(loop->OwedSells(), 0u);
  EXPECT_EQ(exchange.open.size(), 1u);
}

TEST_F(PollLoopTest, OwnEarlierSellNeverSettlesALaterDebt) {
  Start();
  // The open orders cannot be fetched in this pass, so the kept snapshot goes stale.
  exchange.failOpen = true;
  exchange.merges = false;
  exchange.outcomes = {Outcome::Placed, Outcome::Unanswered};
  exchange.fills = {Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000),
                    Fill("t2", "2", OrderSide::Buy, "btceur", 0.5, 7000)};
  Pass();
  // The first sell stands; it shows up as new now, and it is the loop's own.
  exchange.failOpen = false;
  // S1 matches the second debt in market, quantity and price, and only its id, known from the
  // answer, marks it as the loop's own. Taken as proof, it would leave one of the two buys unsold;
  // instead a third request goes out.
  Pass();
  EXPECT_THAT(exchange.sent,
              ElementsAre(SentSell{"btceur", 0.5, 7350}, SentSell{"btceur", 0.5, 7350},
                          SentSell{"btceur", 0.5, 7350}));
  EXPECT_EQ(loop->OwedSells(), 0u);
}

// In binary, 0.1 + 0.2 gives 0.30000000000000004 and 0.7 + 0.1 gives 0.7999999999999999. Sent as
// they are, such sums would ask for a hair more or less than was bought, so the quantities are
// compared exactly and not within a tolerance.
TEST_F(PollLoopTest, SummedAmountsAreTheExactDecimalSums) {
  struct Case {
    std::vector<double> amounts;
    double sold;
  } cases[] = {
      {{0.1, 0.2}, 0.3}, {{0.1, 0.2, 0.3}, 0.6}, {{0.00000001, 0.00000002}, 0.00000003},
      {{1.1, 2.2}, 3.3}, {{0.7, 0.1}, 0.8},
  };
  Start();
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    for (double amount : c.amounts) {
      // The running size of the history makes every key unique, while the parts of a case share
      // one order and one price and are therefore summed.
      exchange.fills.push_back(Fill("t" + std::to_string(exchange.fills.size()), std::to_string(n),
                                    OrderSide::Buy, "btceur", amount, 1000 + n));
    }
  }
  Pass();
  ASSERT_EQ(exchange.sent.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(exchange.sent[i].quantity, cases[i].sold) << i;
  }
}

TEST_F(PollLoopTest, HeldOrderFilledInPartsSellsTheFixedQuantityOnceInAll) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> passes;  // the parts filled before each pass
    std::vector<double> sold;
  } cases[] = {
      {"three parts in three passes", {{0.4}, {0.3}, {0.3}}, {0.01}},
      {"three parts in one pass", {{0.4, 0.3, 0.3}}, {0.01}},
      {"small parts up to the fixed quantity", {{0.004}, {0.004}, {0.004}}, {0.004, 0.004, 0.002}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses order "1" and keys from t1 on again, so it needs an exchange and a loop that
    // have not seen them.
    fake::Exchange fresh;
    fake::RecordingNotifier quiet;
    std::ostringstream lines;
    model::PollReporter reporter("Fake", 0, lines, quiet);
    model::PollLoop held(fresh, reporter, 1.05, {"btceur"}, clock, stop);
    ASSERT_TRUE(held.Start());
    int part = 0;
    for (const auto& parts : c.passes) {
      for (double amount : parts) {
        fresh.fills.push_back(
            Fill("t" + std::to_string(++part), "1", OrderSide::Buy, "btceur", amount, 7000));
      }
      held.Pass();
    }
    std::vector<double> sold;
    for (const auto& sent : fresh.sent) sold.push_back(sent.quantity);
    EXPECT_EQ(sold, c.sold);
  }
}

// Order 1 filled in two parts, t1 and t3, and order 2 in one. The limit applies per order before
// the merging by price: 0.01 + 0.01 = 0.02. Applied after the merging it would give 0.01, and
// applied per fill 0.03.
TEST_F(PollLoopTest, TwoHeldOrdersAtOnePriceEachSellTheirFixedQuantity) {
  Start(2, {"btceur"});
  exchange.fills = {Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000),
                    Fill("t2", "2", OrderSide::Buy, "btceur", 0.5, 7000),
                    Fill("t3", "1", OrderSide::Buy, "btceur", 0.5, 7000)};
  Pass();
  EXPECT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 0.02, 7350}));
}

TEST_F(TimedPollLoopTest, FillLeftOutOfTheRepliesIsForgottenOnlyAfterADayAndAHundredFetches) {
  Start();
  const auto fill = Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000);
  exchange.fills = {fill};
  PassFor(1);
  // Many fetches without it, but less than a day: it stays known, and is not new when it is back.
  exchange.fills.clear();
  // This makes 1380 fetches without the fill, far over a hundred, so only the missing hour keeps
  // it known.
  PassFor(23 * 60);
  EXPECT_EQ(loop->RememberedFills(), 1u);
  exchange.fills = {fill};
  // Seeing the fill again starts both the day and the count of fetches anew. The 30 hourly passes
  // below would otherwise make it forgotten at once.
  PassFor(1);
  EXPECT_EQ(exchange.sent.size(), 1u);
  // More than a day without it, but fewer than a hundred fetches: still known.
  exchange.fills.clear();
  for (int hour = 0; hour < 30; ++hour) {
    clock.Advance(std::chrono::hours(1));
    Pass();
  }
  EXPECT_EQ(loop->RememberedFills(), 1u);
  // 30 + 69 = 99 fetches without the fill; the next pass makes the hundredth.
  PassFor(69);
  EXPECT_EQ(loop->RememberedFills(), 1u);
  PassFor(1);
  EXPECT_EQ(loop->RememberedFills(), 0u);
  EXPECT_EQ(exchange.sent.size(), 1u);
}

TEST_F(TimedPollLoopTest, OwnOrderIsForgottenADayAfterTheExchangeLastShowedIt) {
  Start();
  exchange.fills = {Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000)};
  // The exchange's own work after the first pass places an order for the loop, which the
  // exchange never shows (it is cancelled at once, say).
  bool placed = false;
  exchange.afterPass = [&](model::PollReporter&, net::Clock&, const net::StopToken&,
                           model::OwnOrders& own) {
    // Claimed in the first pass only, so that its day runs from there.
    if (!placed) own.Claim("R1");
    placed = true;
  };
  PassFor(1);
  ASSERT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 0.5, 7350}));
  // The two are R1, claimed above, and S1, the loop's own sell.
  EXPECT_EQ(loop->RememberedOwnOrders(), 2u);
  // The loop's sell stands open for two days: only the order never shown is forgotten.
  exchange.fills.clear();
  PassFor(2 * 24 * 60);
  EXPECT_EQ(loop->RememberedOwnOrders(), 1u);
  // The sell is cancelled: it is kept for a day after the last pass that showed it.
  exchange.open.clear();
  // The last pass that showed S1 was the one before the list was cleared. 1439 minutes later it is
  // still kept, and the 1440th completes the day.
  PassFor(24 * 60 - 1);
  EXPECT_EQ(loop->RememberedOwnOrders(), 1u);
  PassFor(1);
  EXPECT_EQ(loop->RememberedOwnOrders(), 0u);
  EXPECT_EQ(exchange.sent.size(), 1u);
}

// What was sold for a held order must outlive the fills it came from. Forgotten along with t1,
// order 1 would look new when the rest fills, and another 0.01 would be sold.
TEST_F(TimedPollLoopTest, HeldOrderIsRememberedWhileItIsOpen) {
  exchange.open = {Order("1", OrderSide::Buy, "btceur", 1, 7000)};
  Start(2, {"btceur"});
  exchange.open = {Order("1", OrderSide::Buy, "btceur", 0.6, 7000)};
  exchange.fills = {Fill("t1", "1", OrderSide::Buy, "btceur", 0.4, 7000)};
  PassFor(1);
  // Its first part leaves the replies; the order stays open for two days.
  exchange.fills.clear();
  PassFor(2 * 24 * 60);
  // The fill has been gone for more than a day and a hundred fetches, so its key is dropped, but
  // the open order keeps its own record alive.
  EXPECT_EQ(loop->RememberedFills(), 0u);
  EXPECT_EQ(loop->RememberedBuyOrders(), 1u);
  // The rest fills: the fixed quantity was sold already.
  exchange.open.clear();
  exchange.executed.insert("1");
  exchange.fills = {Fill("t2", "1", OrderSide::Buy, "btceur", 0.6, 7000)};
  PassFor(1);
  EXPECT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 0.01, 7350}));
  // Done and out of the replies for a day, it is forgotten.
  exchange.fills.clear();
  // The day is counted from the pass that saw t2, the last sign of the order.
  PassFor(24 * 60);
  EXPECT_EQ(loop->RememberedBuyOrders(), 0u);
}

}  // namespace
