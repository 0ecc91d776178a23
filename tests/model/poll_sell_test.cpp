// The life of a polling sell loop around its passes: prompts, Pushover keys, first snapshots,
// start line, ticks, and the end at a stop. The exchange is the in-memory fake part; Pushover is
// the fake Pushover over HTTPS.
#include "model/poll_sell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fake_poll_part.h"
#include "support/fake_pushover.h"
#include "support/test_clock.h"
#include "support/test_tls.h"

namespace {

using fake::Fill;
using fake::SentSell;
using model::OrderSide;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testsupport::FakePushover;

// Everything one run needs, answering the prompts, with Pushover's keys valid.
struct Rig {
  // The callbacks capture this and services keeps pointers to members, so a Rig must stay where it
  // was built; a copy or move would leave them pointing at the old one.
  Rig() {
    services.prompt = [this](std::string_view name) -> net::Result<std::string> {
      // Noted before the lookup, so a prompt that then fails is in the list as well.
      asked.emplace_back(name);
      const auto found = answers.find(std::string(name));
      // A missing answer is a failed prompt, while an empty one is a successful read of "". The
      // tests use both: the first ends the start-up, the second runs on without Pushover.
      if (found == answers.end()) return net::Fail("no terminal");
      return found->second;
    };
    services.clock = &clock;
    services.out = &out;
    // Lets the HTTPS client accept the fake Pushover's certificate.
    services.http.caFile = testsupport::TestCertificates().caFile;
    services.endpoints.pushoverApi = pushover.BaseUrl();
    services.pollPeriod = std::chrono::seconds(60);
    services.stop = &stop;
    // Stop once `passes` passes have run; `between` changes the exchange before a pass.
    clock.OnWake([this](std::size_t sleeps) {
      // The check comes first because operator[] would insert an empty function for a missing key,
      // and calling that throws.
      if (between.contains(sleeps)) between[sleeps]();
      // Wakes count from 1 and each of the first `passes` wakes is followed by a pass. With passes
      // = 2, the third wake requests the stop, so a run has passes + 1 sleeps.
      if (sleeps > passes) stop.Request();
    });
  }

  // Blocks until the clock's wake hook requests the stop or the start-up fails. gtest allows one
  // stderr capture at a time, so nothing around this call may capture too.
  net::Status Sell(std::int64_t level, model::Markets hold = {}) {
    testing::internal::CaptureStderr();
    auto status = model::RunPollingSell(services, exchange, 1.05, hold, level);
    log = testing::internal::GetCapturedStderr();
    return status;
  }
  std::vector<std::string> NoticeTitles() const {
    std::vector<std::string> titles;
    for (const auto& form : pushover.Messages()) {
      for (const auto& [name, value] : form) {
        if (name == "title") titles.push_back(value);
      }
    }
    return titles;
  }

  std::map<std::string, std::string> answers{{"API key", "k"},
                                             {"API secret", "s"},
                                             {"Pushover Application Key", FakePushover::kAppToken},
                                             {"Pushover User Key", FakePushover::kUserKey}};
  std::vector<std::string> asked;
  std::size_t passes = 1;
  // Keyed by wake number: between[1] runs after the first snapshots and before the first pass, so
  // a fill added there is new to the loop.
  std::map<std::size_t, std::function<void()>> between;
  fake::Exchange exchange;
  FakePushover pushover;
  testsupport::TestClock clock;
  net::StopToken stop;
  std::ostringstream out;
  std::string log;
  // Declared last so that it is destroyed first, before the clock, stream and stop token it points
  // to.
  model::Services services;
};

// Inheriting Rig gives each test a fresh one and lets its body use the members directly.
class PollSellTest : public testing::Test, public Rig {};

// The fill of 0.5 at 7000 is answered at 7000 * 1.05 = 7350. The second pass sees the same fill
// again and must not sell it twice, hence exactly one sell.
TEST_F(PollSellTest, AsksInOrderThenListensAndAnswersAFill) {
  passes = 2;
  between[1] = [this] {
    exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  };
  ASSERT_TRUE(Sell(2));
  EXPECT_THAT(
      asked, ElementsAre("API key", "API secret", "Pushover Application Key", "Pushover User Key"));
  EXPECT_THAT(exchange.credentials, ElementsAre("k", "s"));
  EXPECT_EQ(out.str(),
            "Listening to Fake...\n[FILLED...] {\"id\":\"t1\"}\n[OPEN.....] {\"id\":\"S1\"}\n");
  EXPECT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 0.5, 7350}));
  EXPECT_THAT(NoticeTitles(),
              ElementsAre("Fake - INFO", "Fake - Done Buy (Reason: Filled 0.500000 qty)",
                          "Fake - Open Sell"));
  ASSERT_EQ(clock.Sleeps().size(), 3u);
  EXPECT_EQ(clock.Sleeps()[1] - clock.Sleeps()[0], std::chrono::seconds(60));
}

// 1500 ms is not a whole number of seconds, so a period cut to seconds would show in the
// difference.
TEST_F(PollSellTest, PeriodComesFromTheServices) {
  services.pollPeriod = std::chrono::milliseconds(1500);
  passes = 2;
  ASSERT_TRUE(Sell(0));
  ASSERT_EQ(clock.Sleeps().size(), 3u);
  EXPECT_EQ(clock.Sleeps()[2] - clock.Sleeps()[1], std::chrono::milliseconds(1500));
}

TEST_F(PollSellTest, WithoutPushoverKeysNoticesFailIntoTheLogAndSellsStillGoOut) {
  answers["Pushover Application Key"] = "";
  between[1] = [this] {
    exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  };
  ASSERT_TRUE(Sell(2));
  // The empty application key ends the questions: the user key is not asked for.
  EXPECT_THAT(asked, ElementsAre("API key", "API secret", "Pushover Application Key"));
  EXPECT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 0.5, 7350}));
  EXPECT_THAT(log, HasSubstr("missing argument: Pushover application key"));
  // The notices fail before anything is sent, so the fake sees no request at all.
  EXPECT_THAT(pushover.Requests(), IsEmpty());
}

TEST(PollSell, StartUpFailuresEndTheLoopBeforeTheStartLine) {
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
    // A new Rig for each case keeps one case's broken answer or exchange out of the next.
    Rig t;
    c.arrange(t);
    auto status = t.Sell(2);
    // Has to be an ASSERT, because the next line reads an error that exists only on failure.
    ASSERT_FALSE(status) << c.name;
    EXPECT_EQ(status.error().message, c.error) << c.name;
    EXPECT_EQ(t.out.str(), "") << c.name;
    EXPECT_THAT(t.clock.Sleeps(), IsEmpty()) << c.name;
  }
}

// The sell is refused in the only pass and the stop comes at the second wake, so it is still owed
// then. The run itself counts as a success.
TEST_F(PollSellTest, StopLogsTheSellsStillOwed) {
  exchange.outcomes = {fake::Outcome::Refused};
  between[1] = [this] {
    exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  };
  ASSERT_TRUE(Sell(0));
  EXPECT_THAT(log, HasSubstr("sell btceur 0.5 at 7350: not placed"));
}

// Both fetches fail in the first pass alone, which gives the two error notices. The fill added
// before the second pass is still sold, once, and at level 1 it brings no notice of its own.
TEST_F(PollSellTest, PassErrorsDoNotEndTheLoop) {
  passes = 3;
  between[1] = [this] { exchange.failOpen = exchange.failFills = true; };
  between[2] = [this] {
    exchange.failOpen = exchange.failFills = false;
    exchange.fills.push_back(Fill("t1", "1", OrderSide::Buy, "btceur", 0.5, 7000));
  };
  ASSERT_TRUE(Sell(1));
  EXPECT_THAT(exchange.sent, ElementsAre(SentSell{"btceur", 0.5, 7350}));
  EXPECT_THAT(NoticeTitles(), ElementsAre("Fake - ERROR", "Fake - ERROR"));
}

}  // namespace
