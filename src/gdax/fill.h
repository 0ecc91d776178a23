// One fill of the user's trade history (the items of the pages of GET /fills): a part of an
// order that was executed. An order filled in three parts has three fills.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gdax/time.h"
#include "net/result.h"

namespace gdax {

struct GdaxFill {
  std::int64_t TradeId = 0;  // "trade_id", a JSON integer
  std::string ProductId;     // "product_id"
  double Price = 0;          // "price", inside a string
  double Size = 0;           // "size", inside a string
  std::string OrderId;       // "order_id"
  GdaxTime CreatedAt;        // "created_at"
  double Fee = 0;            // "fee", inside a string
  bool Settled = false;      // "settled"
  std::string Side;          // "side": "buy" or "sell"
  std::string Liquidity;     // "liquidity": "M" maker, "T" taker
};

// A list of fills from a reply body (null is none), or the decoder's message, ": " and the
// body. Members that are absent or null stay empty.
net::Result<std::vector<GdaxFill>> DecodeFills(std::string_view body);

}  // namespace gdax
