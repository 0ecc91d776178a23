// The clock of the loop tests: time stands still until the code under test sleeps or waits, and a
// sleep moves time to its end at once, so hour-long periods run in microseconds. Tests move time
// themselves with Advance() (a slow pass, say), can have it move a little at every reading, and
// can act at every wake-up.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "net/clock.h"

namespace testsupport {

class TestClock final : public net::Clock {
 public:
  using Duration = TimePoint::duration;

  // Starts at `start`: by default some fifty years after 1970, far from both ends of TimePoint.
  explicit TestClock(TimePoint start = TimePoint(std::chrono::hours(24 * 365 * 50)))
      : now_(start) {}

  TimePoint Now() override {
    const TimePoint now = now_;
    now_ += step_;
    steady_ += step_;
    return now;
  }
  // Moves on with every move of Now() except StepWall(); waits on it pass through SleepUntil().
  SteadyPoint Steady() override { return steady_; }
  // WaitUntil() of the base sleeps here too, so a wait also jumps.
  void SleepUntil(TimePoint when) override {
    sleeps_.push_back(when);
    if (when > now_) {
      steady_ += when - now_;
      now_ = when;
    }
    if (onWake_) onWake_(sleeps_.size());
  }

  // Runs `onWake` at the end of every sleep with the number of sleeps so far: where a test
  // changes the world between two passes, asks the loop to stop, or throws to leave a loop
  // that never ends.
  void OnWake(std::function<void(std::size_t sleeps)> onWake) { onWake_ = std::move(onWake); }

  void Advance(Duration by) {
    now_ += by;
    steady_ += by;
  }
  // Steps the wall clock alone, as a time sync or the user does; `by` may be negative.
  void StepWall(Duration by) { now_ += by; }
  // Moves time on by `step` at every reading, for code that needs a new time at every request
  // (signed nonces); zero by default.
  void StepOnEveryRead(Duration step) { step_ = step; }
  // Every time that a sleep was asked to last until, in order.
  const std::vector<TimePoint>& Sleeps() const { return sleeps_; }

 private:
  TimePoint now_;
  SteadyPoint steady_{std::chrono::hours(1)};
  Duration step_{};
  std::vector<TimePoint> sleeps_;
  std::function<void(std::size_t)> onWake_;
};

}  // namespace testsupport
