// The periodic timer of the repeating loops, on a fake clock: ticks one period apart from the
// start, the first one period after it; at most one tick waits while a pass runs long.
#include "command/ticker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/test_clock.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::minutes;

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
  command::RunEvery(clock, 60min, pass, c.passStarts.size());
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

TEST(RunEvery, APeriodOfZeroOrLessNeverTicks) {
  testsupport::TestClock clock;
  int passes = 0;
  command::RunEvery(
      clock, 0ns, [&] { ++passes; }, 3);
  command::RunEvery(
      clock, -1h, [&] { ++passes; }, 3);
  EXPECT_EQ(passes, 0);
  EXPECT_TRUE(clock.Sleeps().empty());
}

TEST(RunEvery, TickTimesSaturateInsteadOfOverflowing) {
  testsupport::TestClock clock;
  int passes = 0;
  command::RunEvery(
      clock, std::chrono::nanoseconds::max(), [&] { ++passes; }, 2);
  EXPECT_EQ(passes, 2);
  ASSERT_EQ(clock.Sleeps().size(), 2u);
  EXPECT_EQ(clock.Sleeps()[0], net::Clock::TimePoint::max());
  EXPECT_EQ(clock.Sleeps()[1], net::Clock::TimePoint::max());
}

}  // namespace
