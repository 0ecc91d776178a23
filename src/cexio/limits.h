// The currency limits as CEX.IO reports them: one row per pair that it trades, with the smallest
// and largest lot and price of an order there. The pairs are also the list of markets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/result.h"

namespace cexio {

struct Pair {
  double MaxLotSize = 0;  // "maxLotSize", a plain JSON number
  double MinLotSize = 0;  // "minLotSize", a plain JSON number
  double MaxPrice = 0;    // "maxPrice", a decimal inside a string
  double MinPrice = 0;    // "minPrice", a decimal inside a string
  std::string Symbol1;    // "symbol1", the base currency
  std::string Symbol2;    // "symbol2", the quote currency
  // Only in today's "get_pairs_info": "baseLotSize", the step of an amount (0 when unknown), and
  // "pricePrecision", the decimal places of a price (-1 when unknown), and "quoteMin", the least
  // value of an order in symbol2 (0 when unknown).
  double LotSize = 0;
  int PricePrecision = -1;
  double MinValue = 0;
};

// The whole reply: {"e": ..., "ok": "ok", "data": {"pairs": [...]}}.
struct Output {
  std::string OK;
  std::vector<Pair> Pairs;  // under "data", "pairs"
};

// The limits from a reply body, or the decoder's message, ": " and the body. A reply without a
// non-null "data" or "pairs", or a pair without a non-null "symbol1" or "symbol2", is such a
// failure.
net::Result<Output> DecodeOutput(std::string_view body);

}  // namespace cexio
