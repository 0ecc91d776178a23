// GDAX's product list (GET /products): one entry per market, kept as the texts GDAX sends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/result.h"

namespace gdax {

struct GdaxProduct {
  std::string Id;              // "id": the market, "BTC-EUR"
  std::string BaseCurrency;    // "base_currency": "BTC"
  std::string QuoteCurrency;   // "quote_currency": "EUR"
  std::string BaseMinSize;     // "base_min_size": "0.01"
  std::string BaseMaxSize;     // "base_max_size": "10000.00"
  std::string QuoteIncrement;  // "quote_increment": the price step, "0.01"
  // Today's exchange no longer lists the two sizes above; what it lists instead:
  std::string BaseIncrement;   // "base_increment": the size step, the least size, "0.00000001"
  std::string MinMarketFunds;  // "min_market_funds": the least order value in quote, "10"

  // True when each of the sizes is absent or a decimal number ("0.01"), as a market list
  // needs them.
  bool HasDecimalSizes() const;
};

// The list from a reply body (null is none), or the decoder's message, ": " and the body. Each
// member read must be a string or null; absent and null members stay empty.
net::Result<std::vector<GdaxProduct>> DecodeProducts(std::string_view body);

// The number of decimal places that the price step `increment` allows: the count of characters
// after its first point ("0.01" is 2, "0.10" is 2); nothing when it has no point.
std::optional<int> IncrementPrecision(std::string_view increment);

// `increment` without the zeros at its end after the point ("0.01000000" is "0.01").
std::string_view WithoutTrailingZeros(std::string_view increment);

}  // namespace gdax
