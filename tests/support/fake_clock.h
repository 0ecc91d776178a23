// A clock for loop tests: SleepUntil moves its own time forward at once and records the wake-up
// times, so hour-long periods run in microseconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include "net/clock.h"

namespace testsupport {

class FakeClock : public net::Clock {
 public:
  explicit FakeClock(TimePoint start = TimePoint{} + std::chrono::hours(24 * 365 * 50))
      : now_(start) {}

  TimePoint Now() override { return now_; }
  void SleepUntil(TimePoint when) override {
    sleeps.push_back(when);
    now_ = std::max(now_, when);
  }
  // Lets time pass, as a slow piece of work would.
  void Advance(std::chrono::nanoseconds d) {
    now_ += std::chrono::duration_cast<TimePoint::duration>(d);
  }

  std::vector<TimePoint> sleeps;

 private:
  TimePoint now_;
};

}  // namespace testsupport
