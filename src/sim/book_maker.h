// Makes one side of a market's order book around a price, in no exchange's words. Levels lie a
// fixed share of the price apart (0.2 %, rounded to the market's price step, at least one step),
// stepping outward from the best bid or ask, which sit half a level from the price. Amounts look
// random but follow the seed and the level's price, so the same price gives the same book. Big
// walls (5 to 20 times the usual amount) sit at fixed percent distances from the price (1.5, 3,
// 5, 8 and 12 %) and move with it: with the default spacing 50 levels reach 10 %.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/venue.h"

namespace sim {

struct BookShape {
  double price = 0;        // the market's last price
  int priceDecimals = 2;   // levels lie on multiples of 10^-priceDecimals
  int amountDecimals = 8;  // amounts are multiples of 10^-amountDecimals
  double usualAmount = 1;  // the typical amount of a level, in the base currency
  std::uint64_t seed = 1;
};

// The price distance between two levels.
double LevelSpacing(const BookShape& shape);
// The best level's price of `side` (the bid or the ask).
double BestPrice(const BookShape& shape, Side side);
// `depth` levels of `side`, best first; bids stop before reaching zero.
std::vector<Level> MakeBookSide(const BookShape& shape, Side side, std::size_t depth);

// `value` rounded to the nearest multiple of 10^-decimals.
double RoundTo(double value, int decimals);

}  // namespace sim
