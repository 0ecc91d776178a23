// Rounding by text: the value is written with exactly `prec` decimals (to_chars rounds the exact
// binary value, ties to even, like printf) and read back as the nearest double. Both directions
// are locale-independent.
#include "pricing/pricing.h"

#include <array>
#include <charconv>
#include <cmath>

namespace pricing {

namespace {

// Every double is exact with 1074 decimals (the smallest subnormal is 2^-1074), so a larger
// precision cannot change a value.
constexpr int kExactDecimals = 1074;

}  // namespace

double RoundToPrecision(double x, int prec) {
  if (!std::isfinite(x) || prec >= kExactDecimals) return x;
  // A negative precision is read as 0: whole numbers, the coarsest precision a market has.
  if (prec < 0) prec = 0;
  // Sign, the 309 integer digits of the largest double, the point and the decimals.
  std::array<char, 1 + 309 + 1 + kExactDecimals> text{};
  const auto written =
      std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed, prec);
  double result = x;
  std::from_chars(text.data(), written.ptr, result);
  return result;
}

double Multiply(double price, double multiplier, int prec) {
  return RoundToPrecision(price * multiplier, prec);
}

}  // namespace pricing
