// The periodic timer of the repeating loops, on a fake clock: ticks one period apart from the
// start, the first one period after it; at most one tick waits while a pass runs long; a stop
// ends the wait at once.
#include "net/ticker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/test_clock.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::minutes;
using testsupport::TestClock;

struct TickCase {
  std::string name;
  std::vector<minutes> passLengths;  // how long each pass runs; the last one repeats
  std::vector<minutes> passStarts;   // when each pass starts, counted from the start
};

void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.name;
}

class Ticks : public ::testing::TestWithParam<TickCase> {};

TEST_P(Ticks, PassesStartOnTheTicks) {
  const TickCase& c = GetParam();
  testsupport::TestClock clock;
  const auto start = clock.Now();
  std::vector<minutes> starts;
  const auto pass = [&] {
    starts.push_back(std::chrono::duration_cast<minutes>(clock.Now() - start));
    const std::size_t i = std::min(starts.size(), c.passLengths.size()) - 1;
    clock.Advance(c.passLengths[i]);
  };
  net::RunTicker(clock, 60min, pass, nullptr, c.passStarts.size());
  EXPECT_EQ(starts, c.passStarts);
}

INSTANTIATE_TEST_SUITE_P(
    Timer, Ticks,
    ::testing::Values(
        TickCase{"QuickPassesRunOnEveryTick", {1min}, {60min, 120min, 180min}},
        TickCase{"APassOfAWholePeriodMeetsTheNextTickOnTime", {60min}, {60min, 120min, 180min}},
        TickCase{"ALongPassLeavesOneWaitingTickAndDropsTheRest",
                 {150min, 1min},
                 {60min, 210min, 240min, 300min}},
        TickCase{"TheWaitingTickRunsAtOnceAfterASlightlyLongPass",
                 {61min, 1min},
                 {60min, 121min, 180min}}),
    [](const auto& info) { return info.param.name; });

TEST(RunTicker, APeriodOfZeroOrLessNeverTicks) {
  testsupport::TestClock clock;
  int passes = 0;
  net::RunTicker(
      clock, 0ns, [&] { ++passes; }, nullptr, 3);
  net::RunTicker(
      clock, -1h, [&] { ++passes; }, nullptr, 3);
  EXPECT_EQ(passes, 0);
  EXPECT_TRUE(clock.Sleeps().empty());
}

TEST(RunTicker, TickTimesSaturateInsteadOfOverflowing) {
  testsupport::TestClock clock;
  int passes = 0;
  net::RunTicker(
      clock, std::chrono::nanoseconds::max(), [&] { ++passes; }, nullptr, 2);
  EXPECT_EQ(passes, 2);
  ASSERT_EQ(clock.Sleeps().size(), 2u);
  EXPECT_EQ(clock.Sleeps()[0], net::Clock::TimePoint::max());
  EXPECT_EQ(clock.Sleeps()[1], net::Clock::TimePoint::max());
}

TEST(RunTicker, WallClockSteppedBackOrForwardKeepsTheTicksOnTime) {
  for (const auto step : {-1h, 1h}) {
    testsupport::TestClock clock;
    const auto start = clock.Steady();
    std::vector<minutes> starts;
    const auto pass = [&] {
      starts.push_back(std::chrono::duration_cast<minutes>(clock.Steady() - start));
      if (starts.size() == 1) clock.StepWall(step);
    };
    net::RunTicker(clock, 1min, pass, nullptr, 3);
    EXPECT_EQ(starts, (std::vector<minutes>{1min, 2min, 3min})) << step.count() << "h";
  }
}

struct StopCase {
  const char* name;
  std::vector<std::chrono::seconds> passLengths;     // how long each pass takes
  std::vector<std::chrono::seconds> expectedStarts;  // when each pass begins, from the start
};

class StoppedTicks : public testing::TestWithParam<StopCase> {};

TEST_P(StoppedTicks, KeepsTheGridWithAtMostOneWaitingTick) {
  const StopCase& c = GetParam();
  TestClock clock;
  const auto start = clock.Now();
  net::StopToken stop;
  std::vector<std::chrono::seconds> starts;
  net::RunTicker(
      clock, 60s,
      [&] {
        starts.push_back(std::chrono::duration_cast<std::chrono::seconds>(clock.Now() - start));
        clock.Advance(c.passLengths[starts.size() - 1]);
        if (starts.size() == c.passLengths.size()) stop.Request();
      },
      &stop);
  EXPECT_EQ(starts, c.expectedStarts);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, StoppedTicks,
    testing::Values(StopCase{"QuickPassesOnceAMinute", {1s, 1s, 1s}, {60s, 120s, 180s}},
                    // 60..150 covers the ticks at 120 (waits) and 180 is next: 150, then 180.
                    StopCase{"SlowPassIsFollowedAtOnceOnce", {90s, 1s, 1s}, {60s, 150s, 180s}},
                    // 60..250: ticks 120, 180 and 240 fall due; one waits, two are dropped.
                    StopCase{"DroppedTicksAreNotMadeUp", {190s, 1s, 1s}, {60s, 250s, 300s}},
                    // 60..150, then 150..200 covers 180: passes run back to back while they last.
                    StopCase{"WaitingTicksChain", {90s, 50s, 1s, 1s}, {60s, 150s, 200s, 240s}},
                    // A pass that ends exactly on the next tick lets that tick wait.
                    StopCase{"PassEndingOnTheTick", {60s, 1s}, {60s, 120s}}),
    [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST(StoppedTicker, StopDuringTheWaitEndsWithoutAPass) {
  TestClock clock;
  net::StopToken stop;
  stop.Request();
  int passes = 0;
  net::RunTicker(
      clock, 60s, [&] { ++passes; }, &stop);
  EXPECT_EQ(passes, 0);
}

TEST(StoppedTicker, StopWithATickWaitingEndsBeforeThatTick) {
  TestClock clock;
  net::StopToken stop;
  int passes = 0;
  net::RunTicker(
      clock, 60s,
      [&] {
        ++passes;
        clock.Advance(100s);  // the tick at 120 now waits
        stop.Request();
      },
      &stop);
  EXPECT_EQ(passes, 1);
}

}  // namespace
