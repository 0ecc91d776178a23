// Aggregation of one side of an exchange's order book into price steps of a chosen width. Every
// adapter's GetBook feeds its exchange's (price, size) entries through here, so that all four
// exchanges group prices alike.
//
// An entry's step price is trunc(price / agg + 0.5) * agg, the quotient cut towards zero to a
// 64-bit integer (so a half goes up for positive prices: 6505 at agg 10 is 6510). Entries whose
// step prices are equal (==, as Book::EntryByPrice compares) are summed into one level; the levels
// keep the order in which their step first appeared. Nothing is sorted, rounded or cut.
//
// An entry whose step price cannot be formed (a quotient that is NaN, infinite or outside the
// 64-bit integer range, or a product that is not finite) is left out, as is every entry when agg
// is not a finite number above 0: such an entry names no price level of any market.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <unordered_map>

#include "model/book.h"

namespace model {

// One entry of an exchange's order book side, as the exchange lists it.
struct PriceSize {
  double price = 0;
  double size = 0;
};

// The step price of `price` at width `agg`; nothing when it cannot be formed (see above).
std::optional<double> StepPrice(double price, double agg);

// Builds the aggregated book one entry at a time, in linear time: a step's level is found
// through a hash of its price rather than a scan of the levels.
class BookAggregator {
 public:
  explicit BookAggregator(double agg);

  // Makes room for `entries` entries up front (optional).
  void Reserve(std::size_t entries);

  // Adds one entry of the exchange's list (in the exchange's order).
  void Add(double price, double size);
  // The levels in order of first appearance; the aggregator is empty afterwards.
  Book Take();

 private:
  // Hashes equal doubles alike; -0.0 and 0.0 compare equal, so both hash as 0.0.
  struct PriceHash {
    std::size_t operator()(double price) const noexcept;
  };

  double agg_;
  Book book_;
  std::unordered_map<double, std::size_t, PriceHash> levelByPrice_;
};

// The aggregated book of `entries` (in the exchange's order) at width `agg`.
Book AggregateBook(std::span<const PriceSize> entries, double agg);

}  // namespace model
