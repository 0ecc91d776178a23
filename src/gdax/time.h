// GDAX's points in time. GDAX writes them in three layouts, depending on the endpoint and its
// age: "2017-10-10T12:34:56.123456Z", "2017-10-10 12:34:56.123+00" and "2017-10-10 12:34:56",
// each with an optional fraction of a second, all in UTC. The program writes them as RFC 3339
// text with Z.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "net/result.h"

namespace gdax {

// A point in time in UTC; the default value is the zero time, written 0001-01-01T00:00:00Z.
struct GdaxTime {
  std::chrono::system_clock::time_point Time{};

  bool IsZero() const { return Time == std::chrono::system_clock::time_point{}; }
  friend bool operator==(const GdaxTime&, const GdaxTime&) = default;
};

// Reads `text` (its double quotes removed first) in the layouts above, trying the +00 layout,
// the T...Z layout and the bare one in turn. Fails, naming the text, when none fits or the date
// or time does not exist.
net::Result<GdaxTime> ParseGdaxTime(std::string_view text);

// RFC 3339 in UTC with as many fractional digits as needed (none for a whole second) and Z:
// "2017-10-10T12:34:56.5Z"; the zero time is "0001-01-01T00:00:00Z".
std::string FormatGdaxTime(const GdaxTime& time);

}  // namespace gdax
