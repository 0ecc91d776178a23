// The whole life of a polling sell loop, the same for every polling exchange: ask for the
// exchange's credentials and the Pushover keys, take the first snapshots, print the start line,
// then run a pass on every tick until the process is asked to stop.
#pragma once

#include <cstdint>

#include "model/market.h"
#include "model/sell/poll_part.h"
#include "model/services.h"
#include "net/result.h"

namespace model {

// Runs the loop of `part`, first looking back as `catchUp` asks (with its test flag it only prints
// what the look found, and returns); returns the error of a failed start, or nothing once stopped.
// When a signal stopped it, the process ends by that signal after the output is flushed.
net::Status RunPollingSell(const Services& services, PollPart& part, double multiplier,
                           const Markets& hold, std::int64_t level, const CatchUp& catchUp);

}  // namespace model
