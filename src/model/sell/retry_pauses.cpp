/*
 * Turns a count of failures into a wait, and a steady time into a yes or no on telling the user;
 * nothing here sleeps or reads a clock, so the caller does both.
 */
#include "model/sell/retry_pauses.h"

#include <algorithm>

namespace model {

namespace {

constexpr std::chrono::milliseconds kLongestPause = std::chrono::hours(1);
// How often the user hears of something that fails again and again.
constexpr std::chrono::hours kNoticeEvery{1};

}  // namespace

std::chrono::milliseconds RetryPauses::After(int failures) const {
  if (failures <= 1) return std::min(first, kLongestPause);
  std::chrono::milliseconds pause = second;
  // With `second` at two minutes, 3 failures give 4 minutes, 6 give 32, and 7 give 64, cut to 60.
  // Stopping at the cap also keeps a long run of failures from overflowing the doubling.
  for (int i = 2; i < failures && pause < kLongestPause; ++i) pause *= 2;
  return std::min(pause, kLongestPause);
}

bool RepeatNotice::Tell(net::Clock::SteadyPoint now) {
  // `told_` is needed because a zero `toldAt_` could lie less than an hour before `now`, which
  // would swallow the first notice.
  if (told_ && now - toldAt_ < kNoticeEvery) return false;
  told_ = true;
  toldAt_ = now;
  return true;
}

void RepeatNotice::Join(const RepeatNotice& other) {
  if (other.told_ && (!told_ || other.toldAt_ > toldAt_)) {
    told_ = true;
    toldAt_ = other.toldAt_;
  }
}

}  // namespace model
