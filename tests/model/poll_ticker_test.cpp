#include "model/poll_ticker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support/test_clock.h"

namespace {

using namespace std::chrono_literals;
using testsupport::TestClock;

struct TickCase {
  const char* name;
  std::vector<std::chrono::seconds> passLengths;     // how long each pass takes
  std::vector<std::chrono::seconds> expectedStarts;  // when each pass begins, from the start
};

class TickerTest : public testing::TestWithParam<TickCase> {};

TEST_P(TickerTest, KeepsTheGridWithAtMostOneWaitingTick) {
  const TickCase& c = GetParam();
  TestClock clock;
  const auto start = clock.Now();
  net::StopToken stop;
  std::vector<std::chrono::seconds> starts;
  model::RunTicker(clock, stop, 60s, [&] {
    starts.push_back(std::chrono::duration_cast<std::chrono::seconds>(clock.Now() - start));
    clock.Advance(c.passLengths[starts.size() - 1]);
    if (starts.size() == c.passLengths.size()) stop.Request();
  });
  EXPECT_EQ(starts, c.expectedStarts);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, TickerTest,
    testing::Values(TickCase{"QuickPassesOnceAMinute", {1s, 1s, 1s}, {60s, 120s, 180s}},
                    // 60..150 covers the ticks at 120 (waits) and 180 is next: 150, then 180.
                    TickCase{"SlowPassIsFollowedAtOnceOnce", {90s, 1s, 1s}, {60s, 150s, 180s}},
                    // 60..250: ticks 120, 180 and 240 fall due; one waits, two are dropped.
                    TickCase{"DroppedTicksAreNotMadeUp", {190s, 1s, 1s}, {60s, 250s, 300s}},
                    // 60..150, then 150..200 covers 180: passes run back to back while they last.
                    TickCase{"WaitingTicksChain", {90s, 50s, 1s, 1s}, {60s, 150s, 200s, 240s}},
                    // A pass that ends exactly on the next tick lets that tick wait.
                    TickCase{"PassEndingOnTheTick", {60s, 1s}, {60s, 120s}}),
    [](const testing::TestParamInfo<TickCase>& info) { return info.param.name; });

TEST(Ticker, StopDuringTheWaitEndsWithoutAPass) {
  TestClock clock;
  net::StopToken stop;
  stop.Request();
  int passes = 0;
  model::RunTicker(clock, stop, 60s, [&] { ++passes; });
  EXPECT_EQ(passes, 0);
}

TEST(Ticker, StopWithATickWaitingEndsBeforeThatTick) {
  TestClock clock;
  net::StopToken stop;
  int passes = 0;
  model::RunTicker(clock, stop, 60s, [&] {
    ++passes;
    clock.Advance(100s);  // the tick at 120 now waits
    stop.Request();
  });
  EXPECT_EQ(passes, 1);
}

TEST(Ticker, ZeroPeriodStillAdvances) {
  TestClock clock;
  const auto start = clock.Now();
  net::StopToken stop;
  int passes = 0;
  model::RunTicker(clock, stop, 0ms, [&] {
    if (++passes == 3) stop.Request();
  });
  EXPECT_EQ(clock.Now() - start, 3ms);
}

}  // namespace
