// A periodic timer for the repeating loops, on the injectable clock: ticks fall due one period
// apart from the start, the first one period after it. A tick that falls due while a pass still
// runs waits, at most one; the others that fall due meanwhile are dropped, so a slow pass never
// causes a burst of catch-up passes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>

#include "net/clock.h"

namespace command {

// Runs without end; only tests give RunEvery a bound.
inline constexpr std::uint64_t kNoTickLimit = std::numeric_limits<std::uint64_t>::max();

// Calls `pass` on every tick of a timer with `period` started now. Returns after `maxTicks`
// passes; with kNoTickLimit it never returns. A period of 0 or less never ticks: the call then
// returns at once. Tick times saturate instead of overflowing.
void RunEvery(net::Clock& clock, std::chrono::nanoseconds period, const std::function<void()>& pass,
              std::uint64_t maxTicks = kNoTickLimit);

}  // namespace command
