// A product's ticker (GET /products/<id>/ticker) and its 24-hour statistics
// (GET /products/<id>/stats), numbers inside JSON strings.
#pragma once

#include <cstdint>
#include <string_view>

#include "gdax/time.h"
#include "net/result.h"

namespace gdax {

struct GdaxTicker {
  std::int64_t TradeId = 0;  // "trade_id", a JSON integer
  double Price = 0;          // "price": the last trade's price
  double Size = 0;           // "size"
  GdaxTime Time;             // "time"
  double Bid = 0;            // "bid"
  double Ask = 0;            // "ask"
  double Volume = 0;         // "volume"
};

struct GdaxStats {
  double Low = 0;     // "low"
  double High = 0;    // "high": the highest price of the last 24 hours
  double Open = 0;    // "open"
  double Volume = 0;  // "volume"
};

// The ticker from a reply body, or the decoder's message, ": " and the body. A ticker without a
// non-null "price" is such a failure: read as 0 it would be taken for a price.
net::Result<GdaxTicker> DecodeTicker(std::string_view body);

// The statistics from a reply body, or the decoder's message, ": " and the body; statistics
// without a non-null "high" are such a failure.
net::Result<GdaxStats> DecodeStats(std::string_view body);

}  // namespace gdax
