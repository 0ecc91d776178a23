// A clock for loop tests: time stands still until the code under test sleeps, and a sleep moves
// time to its end at once. Tests move it themselves with Advance() (a slow pass, say).
#pragma once

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "net/clock.h"

namespace testsupport {

class JumpingClock final : public net::Clock {
 public:
  explicit JumpingClock(TimePoint start = TimePoint(std::chrono::hours(24 * 365 * 50)))
      : now_(start) {}

  TimePoint Now() override {
    const TimePoint now = now_;
    now_ += step_;
    return now;
  }
  void SleepUntil(TimePoint when) override {
    sleeps_.push_back(when);
    if (when > now_) now_ = when;
    if (onWake_) onWake_(sleeps_.size());
  }

  // Runs `onWake` at the end of every sleep with the number of sleeps so far: where a test
  // changes the world between two passes, or asks the loop to stop.
  void OnWake(std::function<void(std::size_t sleeps)> onWake) { onWake_ = std::move(onWake); }

  void Advance(std::chrono::system_clock::duration by) { now_ += by; }
  // Moves time on by `step` at every reading, for code that needs a new time at every request
  // (signed nonces); zero by default.
  void StepOnEveryRead(std::chrono::system_clock::duration step) { step_ = step; }
  // Every time that a sleep was asked to last until, in order.
  const std::vector<TimePoint>& Sleeps() const { return sleeps_; }

 private:
  TimePoint now_;
  std::chrono::system_clock::duration step_{};
  std::vector<TimePoint> sleeps_;
  std::function<void(std::size_t)> onWake_;
};

}  // namespace testsupport
