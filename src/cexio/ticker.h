// A pair's ticker as CEX.IO reports it.
#pragma once

#include <cstdint>
#include <string_view>

#include "net/result.h"

namespace cexio {

struct Ticker {
  std::int64_t Timestamp = 0;  // "timestamp", an integer inside a string
  double Low = 0;              // decimals inside strings, over the last 24 hours
  double High = 0;
  double Last = 0;
  double Volume = 0;
  double Volume30d = 0;
  double Bid = 0;  // "bid" and "ask", plain JSON numbers
  double Ask = 0;
};

// The ticker from a reply body, or the decoder's message, ": " and the body; a ticker without a
// non-null "last" or "high" is such a failure.
net::Result<Ticker> DecodeTicker(std::string_view body);

}  // namespace cexio
