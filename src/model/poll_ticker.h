// The beat of the polling sell loops: a pass once every period, the first one period after the
// start. A tick that falls due while a pass runs waits, at most one; the ticks after it are
// dropped, not made up, and the beat keeps to its grid.
#pragma once

#include <chrono>
#include <functional>

#include "net/clock.h"
#include "net/interrupt.h"

namespace model {

// Runs `pass` on every tick until `stop` is asked for; a stop ends the wait at once, and a pass
// that has begun runs to its end. A period below one millisecond counts as one millisecond.
void RunTicker(net::Clock& clock, const net::StopToken& stop, std::chrono::milliseconds period,
               const std::function<void()>& pass);

}  // namespace model
