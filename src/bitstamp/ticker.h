// A market's ticker as Bitstamp reports it.
#pragma once

#include <string>
#include <string_view>

#include "net/result.h"

namespace bitstamp {

// Every price member is a decimal inside a JSON string; "timestamp" is held as text.
struct Ticker {
  double Last = 0;
  double High = 0;  // over the last 24 hours
  double Low = 0;
  double Vwap = 0;
  double Volume = 0;
  double Bid = 0;
  double Ask = 0;
  double Open = 0;
  std::string Timestamp;
};

// The ticker from a reply body, or the decoder's message, ": " and the body.
net::Result<Ticker> DecodeTicker(std::string_view body);

}  // namespace bitstamp
