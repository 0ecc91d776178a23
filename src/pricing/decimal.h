// Exact decimal arithmetic for amounts. Exchanges write amounts as decimals ("0.1"), the replies
// are read into doubles, and adding those doubles adds their binary rounding errors: 0.1 + 0.2
// gives 0.30000000000000004, which an exchange refuses as an amount with too many decimals. A
// Decimal starts from the shortest text that reads back to the double, which is the decimal the
// exchange wrote, and adds and subtracts exactly; only the end result becomes a double again.
#pragma once

namespace pricing {

class Decimal {
 public:
  Decimal() = default;  // zero
  // The decimal of `value`'s shortest round-trip text.
  explicit Decimal(double value);

  Decimal operator+(const Decimal& other) const;
  Decimal operator-(const Decimal& other) const;
  Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
  bool operator<(const Decimal& other) const;
  bool IsPositive() const;

  // The double nearest to the exact value.
  double ToDouble() const;

 private:
  __extension__ typedef __int128 Wide;

  // The value is mantissa_ * 10^exponent_ while exact_; a value too wide for that (far beyond
  // any amount) falls back to the plain double sum in approx_.
  Wide mantissa_ = 0;
  int exponent_ = 0;
  bool exact_ = true;
  double approx_ = 0;
};

}  // namespace pricing
