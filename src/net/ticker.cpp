#include "net/ticker.h"

#include <algorithm>

namespace net {

namespace {

// Ticks are counted on the steady time, so a wall clock stepped back never stalls them.
using TimePoint = Clock::SteadyPoint;
using Duration = TimePoint::duration;

// t + d for d > 0, or the last representable time when the sum would overflow.
TimePoint SaturatingAdd(TimePoint t, Duration d) {
  if (t.time_since_epoch() > Duration::max() - d) return TimePoint::max();
  return t + d;
}

// The first tick of the timer started at `start` that falls due strictly after `now`.
TimePoint TickAfter(TimePoint start, Duration period, TimePoint now) {
  if (now < start) return SaturatingAdd(start, period);
  const auto passed = (now - start) / period;  // whole periods; start + passed * period <= now
  return SaturatingAdd(start + passed * period, period);
}

// Waits for the tick at `next`; false when a stop was asked for first.
bool AwaitTick(Clock& clock, TimePoint next, const StopToken* stop) {
  if (stop != nullptr && stop->Requested()) return false;
  return clock.WaitUntilSteady(next, stop);
}

}  // namespace

void RunTicker(Clock& clock, std::chrono::nanoseconds period, const std::function<void()>& pass,
               const StopToken* stop, std::uint64_t maxTicks) {
  const auto step = std::chrono::duration_cast<Duration>(period);
  if (step <= Duration::zero()) return;
  const TimePoint start = clock.Steady();
  TimePoint next = SaturatingAdd(start, step);
  for (std::uint64_t ticks = 0; ticks < maxTicks; ++ticks) {
    if (!AwaitTick(clock, next, stop)) return;
    // The tick is taken now; the next one to wait for is the first that falls due after this.
    next = TickAfter(start, step, std::max(clock.Steady(), next));
    pass();
  }
}

}  // namespace net
