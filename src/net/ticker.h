// The beat of the repeating loops (buy --repeat, the polling sell loops), on the steady time of
// the injectable clock, so a wall clock stepped back or forward moves no tick: ticks fall due one
// period apart from the start, the first one period after it. A tick
// that falls due while a pass still runs waits, at most one; the others that fall due meanwhile
// are dropped, not made up, so a slow pass never causes a burst of catch-up passes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>

#include "net/clock.h"
#include "net/interrupt.h"

namespace net {

// Runs without end; only tests bound the number of ticks.
inline constexpr std::uint64_t kNoTickLimit = std::numeric_limits<std::uint64_t>::max();

// Calls `pass` on every tick of a timer with `period` started now. Returns when `stop` (if given)
// is asked for, which ends a wait at once while a pass that has begun runs to its end, or after
// `maxTicks` passes. A period of 0 or less never ticks: the call returns at once. Tick times
// saturate instead of overflowing.
void RunTicker(Clock& clock, std::chrono::nanoseconds period, const std::function<void()>& pass,
               const StopToken* stop = nullptr, std::uint64_t maxTicks = kNoTickLimit);

}  // namespace net
