// The event lines of a venue's orders: "placed" when an order rests, "fill" for each part that
// fills ("filled":"part" or "all"), "cancelled" when one is cancelled. Ids are the venue's
// numbers; prices and amounts are written with the market's precision.
#pragma once

#include "sim/event_log.h"
#include "sim/venue.h"

namespace sim {

// Writes `venue`'s events to `log` from now on, under the venue's exchange name.
void LogVenueEvents(Venue& venue, EventLog& log);

// `value` with exactly `decimals` digits after the point.
std::string FormatFixed(double value, int decimals);
// "buy" or "sell".
std::string SideName(Side side);
// "open", "filled" or "cancelled".
std::string StatusName(Status status);
// The time in UTC as "2026-12-15T23:59:01.123Z".
std::string FormatTime(Time time);

}  // namespace sim
