// Time as the long-running loops see it. Production code uses SystemClock(); tests pass a clock
// whose SleepUntil() moves its own time forward at once, so a minute-long loop runs in
// microseconds.
#pragma once

#include <chrono>

#include "net/interrupt.h"

namespace net {

class Clock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  using SteadyPoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  // The current wall-clock time: what is shown, and what nonces are made of. It can step back
  // (a time sync, a manual change), so waits and pauses are measured on Steady().
  virtual TimePoint Now() = 0;
  // Time that never steps back, for waits and pauses; its epoch means nothing. By default read
  // from Now(), for clocks of tests that never step back.
  virtual SteadyPoint Steady();
  // Blocks until `when` has come (returns at once when it has passed already).
  virtual void SleepUntil(TimePoint when) = 0;
  // Blocks until `when` has come or `stop` is asked for, whichever is first; true when `when`
  // came. Clocks of tests need not override it: it sleeps with SleepUntil() between two looks.
  virtual bool WaitUntil(TimePoint when, const StopToken& stop);
  // Blocks until the steady time `when` has come or `stop` (when given) is asked for, whichever
  // is first; true when `when` came. By default a wait until the matching wall-clock time.
  virtual bool WaitUntilSteady(SteadyPoint when, const StopToken* stop);
};

// The real clock of the machine.
Clock& SystemClock();

}  // namespace net
