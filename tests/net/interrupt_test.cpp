#include "net/interrupt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "net/clock.h"

namespace {

using namespace std::chrono_literals;

TEST(StopToken, RealClockWaitEndsWhenTheStopIsAskedFor) {
  net::StopToken stop;
  net::Clock& clock = net::SystemClock();
  std::thread asker([&] {
    std::this_thread::sleep_for(20ms);
    stop.Request();
  });
  // Bounded: a wait that ignored the stop would come back true after 30 seconds.
  const bool cameInTime = clock.WaitUntil(clock.Now() + 30s, stop);
  asker.join();
  EXPECT_FALSE(cameInTime);
  EXPECT_EQ(stop.Signal(), 0);
}

TEST(StopToken, RealClockWaitComesBackWhenTheTimeHasCome) {
  net::StopToken stop;
  net::Clock& clock = net::SystemClock();
  EXPECT_TRUE(clock.WaitUntil(clock.Now() + 5ms, stop));
  EXPECT_FALSE(stop.Requested());
}

TEST(StopToken, AStopAskedForBeforeTheWaitIsSeen) {
  net::StopToken stop;
  stop.Request();
  EXPECT_FALSE(net::SystemClock().WaitUntil(net::SystemClock().Now() + 30s, stop));
}

// Run apart, so that a fault that ended the process by some signal shows as that signal instead
// of ending the test program.
TEST(StopTokenDeathTest, EndBySignalReturnsWhenNoSignalAskedForTheStop) {
  EXPECT_EXIT(
      {
        net::StopToken stop;
        stop.Request();
        if (!stop.Requested() || stop.Signal() != 0) std::_Exit(3);
        stop.EndBySignal();
        std::_Exit(7);  // reached only when EndBySignal came back
      },
      testing::ExitedWithCode(7), "");
}

using StopSignalDeathTest = testing::TestWithParam<int>;

TEST_P(StopSignalDeathTest, CaughtSignalStopsTheWaitAndEndsTheProcessByIt) {
  const int signal = GetParam();
  EXPECT_EXIT(
      {
        net::StopToken& stop = net::CatchStopSignals();
        std::raise(signal);  // caught: the process goes on
        if (!stop.Requested() || stop.Signal() != signal) std::_Exit(3);
        if (net::SystemClock().WaitUntil(net::SystemClock().Now() + 30s, stop)) std::_Exit(4);
        stop.EndBySignal();
        std::_Exit(5);
      },
      testing::KilledBySignal(signal), "");
}

TEST_P(StopSignalDeathTest, SecondSignalActsAtOnce) {
  const int signal = GetParam();
  EXPECT_EXIT(
      {
        net::CatchStopSignals();
        std::raise(signal);
        std::raise(signal);
        std::_Exit(5);
      },
      testing::KilledBySignal(signal), "");
}

INSTANTIATE_TEST_SUITE_P(InterruptAndTerminate, StopSignalDeathTest,
                         testing::Values(SIGINT, SIGTERM));

}  // namespace
