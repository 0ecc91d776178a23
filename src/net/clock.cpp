#include "net/clock.h"

#include <poll.h>

#include <algorithm>
#include <thread>

namespace net {

namespace {

// `from` + `left`, or the last representable time when that would overflow.
template <class Point>
Point Later(Point from, typename Point::duration left) {
  if (left > Point::duration::zero() && from.time_since_epoch() > Point::duration::max() - left) {
    return Point::max();
  }
  return from + left;
}

// The steady time at which the wall clock will show `when`, read now.
Clock::SteadyPoint SteadyFor(Clock& clock, Clock::TimePoint when) {
  const auto now = clock.Now();
  const auto left = when > now ? when - now : Clock::TimePoint::duration::zero();
  return Later(clock.Steady(), std::chrono::duration_cast<Clock::SteadyPoint::duration>(left));
}

}  // namespace

Clock::SteadyPoint Clock::Steady() {
  return SteadyPoint(std::chrono::duration_cast<SteadyPoint::duration>(Now().time_since_epoch()));
}

bool Clock::WaitUntil(TimePoint when, const StopToken& stop) {
  if (stop.Requested()) return false;
  SleepUntil(when);
  return !stop.Requested();
}

bool Clock::WaitUntilSteady(SteadyPoint when, const StopToken* stop) {
  const auto steadyNow = Steady();
  const auto left = when > steadyNow ? when - steadyNow : SteadyPoint::duration::zero();
  const TimePoint wall = Later(Now(), std::chrono::duration_cast<TimePoint::duration>(left));
  if (stop != nullptr) return WaitUntil(wall, *stop);
  SleepUntil(wall);
  return true;
}

namespace {

// Without a wake-up descriptor the wait looks at the stop this often.
constexpr std::chrono::milliseconds kNap{200};

class RealClock final : public Clock {
 public:
  TimePoint Now() override { return std::chrono::system_clock::now(); }
  SteadyPoint Steady() override { return std::chrono::steady_clock::now(); }

  // A wall-clock time is turned into a length once, at the start: a clock stepped back while
  // waiting does not make the wait longer.
  void SleepUntil(TimePoint when) override { WaitUntilSteady(SteadyFor(*this, when), nullptr); }
  bool WaitUntil(TimePoint when, const StopToken& stop) override {
    return WaitUntilSteady(SteadyFor(*this, when), &stop);
  }

  bool WaitUntilSteady(SteadyPoint when, const StopToken* stop) override {
    for (;;) {
      if (stop != nullptr && stop->Requested()) return false;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Steady());
      if (left.count() <= 0) return true;
      pollfd wake{stop != nullptr ? stop->WakeFd() : -1, POLLIN, 0};
      const bool canWake = wake.fd >= 0;
      auto slice = std::min<std::chrono::milliseconds>(left, std::chrono::hours(1));
      if (!canWake && stop != nullptr) slice = std::min(slice, kNap);
      // A signal ends the poll early (EINTR) and the loop looks at the stop again.
      poll(canWake ? &wake : nullptr, canWake ? 1 : 0, static_cast<int>(slice.count()));
    }
  }
};

}  // namespace

Clock& SystemClock() {
  static RealClock clock;
  return clock;
}

}  // namespace net
