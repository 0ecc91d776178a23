// The life of a polling sell loop around its passes: prompts, Pushover keys, first snapshots,
// start line, ticks, and the end at a stop. The exchange is the in-memory fake part; Pushover is
// the fake Pushover over HTTPS.
#include "model/sell/poll_sell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/sell/fake_poll_part.h"
#include "model/sell/sell_rig.h"

namespace {

using fake::Fill;
using fake::SentSell;
using model::OrderSide;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// One polling sell loop on the in-memory exchange; `before` changes the exchange before a pass.
struct Rig : testsupport::SellRig {
  // Adds only the answers for the exchange credentials; the tests below change or erase single
  // answers to steer the start.
  Rig() {
    answers.insert({{"API key", "k"}, {"API secret", "s"}});
    services.pollPeriod = std::chrono::seconds(60);
  }

  // Runs the loop until it ends and returns its status. The factor 1.05 sets the expected sell
  // prices: a buy filled at 7000 is answered at 7350, one at 500 at 525.
  net::Status Sell(std::int64_t level, model::Markets hold = {}, model::CatchUp catchUp = {}) {
    return Logged(
        [&] { return model::RunPollingSell(services, exchange, 1.05, hold, level, catchUp); });
  }

  fake::Exchange exchange;
};

// Inheriting from Rig lets the tests use its members directly, with a fresh rig for each test.
// Tests that need several rigs or a prepared one use plain TEST and build their own.
class PollSellTest : public testing::Test, public Rig {};

TEST_F(PollSellTest, AsksInOrderThenListensAndAnswersAFill) {
  passes = 2;
  // The fill must appear after the first snapshot, since fills already listed there count as old
  // and get no sell.
  before[1] = [this] {
    exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  };
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(
      asked, ElementsAre("API key", "API secret", "Pushover Application Key", "Pushover User Key"));
  EXPECT_THAT(exchange.credentials, ElementsAre("k", "s"));
  EXPECT_EQ(out.str(),
            "Listening to Fake...\n[FILLED...] {\"id\":\"t1\"}\n[OPEN.....] {\"id\":\"S1\"}\n");
  EXPECT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 0.5, 7350}));
  EXPECT_THAT(Notices("title"),
              ElementsAre("Fake - INFO", "Fake - Done Buy (Reason: Filled 0.500000 qty)",
                          "Fake - Open Sell"));
  // Two passes go with three recorded wake-up times, so the gap between neighbours is the polling
  // period.
  ASSERT_EQ(clock.Sleeps().size(), 3u);
  EXPECT_EQ(clock.Sleeps()[1] - clock.Sleeps()[0], std::chrono::seconds(60));
}

TEST_F(PollSellTest, PeriodComesFromTheServices) {
  services.pollPeriod = std::chrono::milliseconds(1500);
  passes = 2;
  ASSERT_TRUE(Sell(0));
  ASSERT_EQ(clock.Sleeps().size(), 3u);
  EXPECT_EQ(clock.Sleeps()[2] - clock.Sleeps()[1], std::chrono::milliseconds(1500));
}

TEST_F(PollSellTest, WithoutPushoverKeysNoticesFailIntoTheLogAndSellsStillGoOut) {
  answers["Pushover Application Key"] = "";
  before[1] = [this] {
    exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  };
  ASSERT_TRUE(Sell(2));
  // The user key is not asked for after this answer, yet the loop still starts.
  EXPECT_THAT(asked, ElementsAre("API key", "API secret", "Pushover Application Key"));
  EXPECT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 0.5, 7350}));
  EXPECT_THAT(log, HasSubstr("missing argument: Pushover application key"));
  // The sends fail before any request reaches the fake Pushover, while the sell above is placed
  // all the same.
  EXPECT_THAT(pushover.Requests(), IsEmpty());
}

TEST(PollSell, StartUpFailuresEndTheLoopBeforeTheStartLine) {
  // Each case breaks one step of the start and names the error that must come back unchanged.
  struct Case {
    const char* name;
    std::function<void(Rig&)> arrange;
    const char* error;
  } cases[] = {
      {"prompt", [](Rig& t) { t.answers.erase("API secret"); }, "no terminal"},
      {"pushover prompt", [](Rig& t) { t.answers.erase("Pushover Application Key"); },
       "no terminal"},
      {"recipient", [](Rig& t) { t.answers["Pushover User Key"] = std::string(29, 'u'); },
       "pushover: invalid recipient token"},
      {"open orders", [](Rig& t) { t.exchange.failOpen = true; },
       "open orders: connection refused"},
      {"history", [](Rig& t) { t.exchange.failFills = true; }, "history: connection refused"},
  };
  for (const Case& c : cases) {
    // A new rig for each case keeps one broken step from affecting the next.
    Rig t;
    c.arrange(t);
    auto status = t.Sell(2);
    ASSERT_FALSE(status) << c.name;
    EXPECT_EQ(status.error().message, c.error) << c.name;
    // Empty output and no sleeps show that the start ended before the start line and before the
    // first wait.
    EXPECT_EQ(t.out.str(), "") << c.name;
    EXPECT_THAT(t.clock.Sleeps(), IsEmpty()) << c.name;
  }
}

// Buys filled while no loop ran: b1 has its sell already, b2 does not; b3 was filled just
// before the look, after the first snapshot, so the first pass lists it as new.
struct CatchUpRig : Rig {
  CatchUpRig() {
    // Gives a time that many minutes before the rig's present, so all three buys fall within the
    // one-hour look back used below.
    const auto at = [this](int minutes) { return clock.Now() - std::chrono::minutes(minutes); };
    exchange.history.buys = {{"t1", "b1", "", "btceur", 0.5, 7000, at(50)},
                             {"t2", "b2", "", "btceur", 0.5, 7000, at(40)},
                             {"t3", "b3", "", "etheur", 2, 500, at(1)}};
    // The sell is timed 45 minutes back, after b1 filled at 50 and before b2 filled at 40. Amount
    // and price fit both buys, so the time is what ties it to b1.
    exchange.history.sells = {{"s1", "btceur", 0.5, 7350, false, at(45)}};
    exchange.open = {fake::Order("s1", OrderSide::Sell, "btceur", 0.5, 7350)};
    // t3 is left out here although the history has it already; it joins the list in before[1]. The
    // loop thus meets the same fill twice and must answer it once.
    exchange.fills = {Fill("t1", "b1", OrderSide::Buy, "btceur", 0.5, 7000),
                      Fill("t2", "b2", OrderSide::Buy, "btceur", 0.5, 7000)};
    before[1] = [this] {
      exchange.fills.push_back(Fill("t3", "b3", OrderSide::Buy, "etheur", 2, 500));
    };
  }
};

TEST(PollSellCatchUp, AnswersTheFillsWithoutASellOnceAndTellsOfEach) {
  CatchUpRig t;
  // Read before the run, because the loop's sleeps move the clock on.
  const auto started = t.clock.Now();
  ASSERT_TRUE(t.Sell(2, {}, {std::chrono::hours(1), false}));
  EXPECT_EQ(t.exchange.historySince, started - std::chrono::hours(1));
  // Exactly two sells: one for b2 at 7000 × 1.05 = 7350 and one for b3 at 500 × 1.05 = 525. A
  // third would mean that the first pass had answered t3 again.
  EXPECT_THAT(t.exchange.sent,
              ElementsAre(SentSell{"btceur", 0.5, 7350}, SentSell{"etheur", 2, 525}));
  const auto lines = t.Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_THAT(lines[0], testing::MatchesRegex("catch-up: buy b1 btceur 0.5 at 7000 filled .*: "
                                              "already answered by sell order s1"));
  EXPECT_THAT(lines[1], testing::EndsWith(": answered now, sell 0.5 at 7350"));
  EXPECT_THAT(lines[2], testing::EndsWith(": answered now, sell 2 at 525"));
  EXPECT_EQ(lines[3], "Listening to Fake...");
}

TEST(PollSellCatchUp, ATestOnlyPrintsWhatItFound) {
  CatchUpRig t;
  // The true flag makes the run report and then return success, without placing sells or entering
  // the loop.
  ASSERT_TRUE(t.Sell(2, {}, {std::chrono::hours(1), true}));
  // Nothing is notified, so the Pushover keys are not asked for.
  EXPECT_THAT(t.asked, ElementsAre("API key", "API secret"));
  EXPECT_THAT(t.exchange.sent, IsEmpty());
  const auto lines = t.Lines();
  // One line for each buy and no start line after them.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[1], testing::EndsWith(": owed, would be answered by sell 0.5 at 7350"));
  EXPECT_THAT(t.clock.Sleeps(), IsEmpty());
}

TEST(PollSellCatchUp, AHistoryThatCannotBeReadEndsTheStart) {
  CatchUpRig t;
  // Fails the catch-up's own look at the past, a separate switch from failFills, though the error
  // text is the same.
  t.exchange.failHistory = true;
  auto status = t.Sell(2, {}, {std::chrono::hours(1), false});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "history: connection refused");
  EXPECT_THAT(t.exchange.sent, IsEmpty());
  EXPECT_EQ(t.out.str(), "");
}

TEST_F(PollSellTest, StopLogsTheSellsStillOwed) {
  // The only sell this fill calls for is refused, so it is still owed when the stop comes. It is
  // then logged with amount and price, and the run still counts as a success.
  exchange.outcomes = {fake::Outcome::Refused};
  before[1] = [this] {
    exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  };
  ASSERT_TRUE(Sell(0));
  EXPECT_THAT(log, HasSubstr("sell btceur 0.5 at 7350: not placed"));
}

TEST_F(PollSellTest, PassErrorsDoNotEndTheLoop) {
  passes = 3;
  // Both listings fail in the same pass, yet this must lead to a single error notice.
  before[1] = [this] { exchange.failOpen = exchange.failFills = true; };
  before[2] = [this] {
    exchange.failOpen = exchange.failFills = false;
    // The fill arrives together with the recovery, so the sell shows that the loop picks up new
    // fills after an outage.
    exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  };
  ASSERT_TRUE(Sell(1));
  EXPECT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 0.5, 7350}));
  // One outage: told when it begins and when it ends.
  EXPECT_THAT(Notices("title"), ElementsAre("Fake - ERROR", "Fake - INFO"));
}

TEST_F(PollSellTest, WorkAfterEachPassPausesOnTheLoopsClockAndSeesTheStop) {
  // Wake-ups: tick, pause, tick, pause; the rig asks for the stop after the fourth.
  passes = 3;
  std::vector<bool> stopped;
  exchange.afterPass = [&](model::PollReporter&, net::Clock& pausing, const net::StopToken& token,
                           model::OwnOrders&) {
    EXPECT_EQ(&pausing, &clock);
    // A pause of the exchange's own, such as between two renewals.
    pausing.SleepUntil(pausing.Now() + std::chrono::seconds(5));
    // Read after the pause, so that a stop asked for during it is seen: the first pause is the
    // second wake-up and gives false, the second is the fourth and gives true.
    stopped.push_back(token.Requested());
  };
  ASSERT_TRUE(Sell(0));
  EXPECT_THAT(stopped, ElementsAre(false, true));
  // Two ticks and two pauses; a fifth sleep would mean that the loop went on waiting after the
  // stop.
  EXPECT_EQ(clock.Sleeps().size(), 4u);
}

}  // namespace
