#include "pricing/decimal.h"

#include <charconv>
#include <cmath>
#include <string>

namespace pricing {

namespace {

__extension__ typedef __int128 Wide;

// Mantissas stay below this, so that one more addition cannot overflow.
constexpr Wide kLimit = static_cast<Wide>(1) << 120;

// m * 10^times, or false when that leaves the safe range.
bool ScaleUp(Wide& m, int times) {
  for (int i = 0; i < times; ++i) {
    if (m >= kLimit / 10 || m <= -kLimit / 10) return false;
    m *= 10;
  }
  return true;
}

std::string DigitsOf(Wide m) {
  if (m == 0) return "0";
  const bool negative = m < 0;
  std::string digits;
  while (m != 0) {
    const int digit = static_cast<int>(m % 10);
    digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
    m /= 10;
  }
  if (negative) digits.insert(digits.begin(), '-');
  return digits;
}

}  // namespace

Decimal::Decimal(double value) : approx_(value) {
  if (!std::isfinite(value)) {
    exact_ = false;
    return;
  }
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value);
  if (written.ec != std::errc{}) {
    exact_ = false;
    return;
  }
  // Shortest form: [-]digits[.digits][e[+-]digits]
  const char* p = text;
  const char* const end = written.ptr;
  bool negative = false;
  if (p != end && *p == '-') {
    negative = true;
    ++p;
  }
  Wide m = 0;
  int exponent = 0;
  bool fraction = false;
  for (; p != end && *p != 'e'; ++p) {
    if (*p == '.') {
      fraction = true;
      continue;
    }
    m = m * 10 + (*p - '0');
    if (fraction) --exponent;
  }
  if (p != end) {
    int power = 0;
    ++p;
    if (*p == '+') ++p;
    std::from_chars(p, end, power);
    exponent += power;
  }
  mantissa_ = negative ? -m : m;
  exponent_ = exponent;
}

Decimal Decimal::operator+(const Decimal& other) const {
  Decimal sum;
  sum.approx_ = approx_ + other.approx_;
  if (!exact_ || !other.exact_) {
    sum.exact_ = false;
    return sum;
  }
  Wide a = mantissa_;
  Wide b = other.mantissa_;
  const int exponent = exponent_ < other.exponent_ ? exponent_ : other.exponent_;
  if (!ScaleUp(a, exponent_ - exponent) || !ScaleUp(b, other.exponent_ - exponent)) {
    sum.exact_ = false;
    return sum;
  }
  sum.mantissa_ = a + b;
  sum.exponent_ = exponent;
  // A sum can be up to twice the limit; kept exact, sums of such sums would overflow.
  if (sum.mantissa_ >= kLimit || sum.mantissa_ <= -kLimit) sum.exact_ = false;
  return sum;
}

Decimal Decimal::operator-(const Decimal& other) const {
  Decimal negated = other;
  negated.mantissa_ = -other.mantissa_;
  negated.approx_ = -other.approx_;
  return *this + negated;
}

bool Decimal::IsPositive() const {
  return exact_ ? mantissa_ > 0 : approx_ > 0;
}

bool Decimal::operator<(const Decimal& other) const {
  return (other - *this).IsPositive();
}

double Decimal::ToDouble() const {
  if (!exact_) return approx_;
  const std::string text = DigitsOf(mantissa_) + "e" + std::to_string(exponent_);
  double value = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  // Out of range only for values no amount reaches; the plain sum is the best left then.
  if (read.ec != std::errc{}) return approx_;
  return value;
}

}  // namespace pricing
