// Bittrex's time layout: 2017-12-01T18:30:05, UTC, with no zone. Bittrex often adds a fraction
// of a second (2014-07-09T04:01:00.667), which is read into the time; the program writes times
// back without it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "net/result.h"

namespace bittrex {

using Time = std::chrono::system_clock::time_point;

// The layout as a Go-style reference time, for messages.
inline constexpr std::string_view kTimeLayout = "2006-01-02T15:04:05";

// The time `text` spells in the layout, an optional fraction of a second included. Fails with
// `parsing time "<text>": ...` for any other text and for a time the clock cannot hold.
net::Result<Time> ParseTime(std::string_view text);

// `time` in the layout, the fraction of a second cut off.
std::string FormatTime(Time time);

// The zero time, written where Bittrex sent no time: 0001-01-01T00:00:00.
inline constexpr std::string_view kZeroTime = "0001-01-01T00:00:00";

}  // namespace bittrex
