#include "pricing/pricing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(RoundToPrecision, RoundsTheExactBinaryValueTiesToEven) {
  struct Case {
    double x;
    int prec;
    double want;
  } cases[] = {
      {1234.5678, 2, 1234.57},
      {0.125, 2, 0.12},  // an exact tie goes to the even digit
      {0.375, 2, 0.38},
      {2.675, 2, 2.67},  // the double lies below the tie
      {2.5, 0, 2},
      {3.5, 0, 4},
      {-2.5, 0, -2},
      {0.1 + 0.2, 2, 0.3},
      {1.005, 2, 1},
      {0.00012345 * 1.05, 8, 0.00012962},
      {6500, 8, 6500},
      {1e300, 2, 1e300},
      {123456789.987654321, 0, 123456790},
      {5e-324, 2, 0},
      {5e-324, 1074, 5e-324},
      {0.1, 20, 0.1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pricing::RoundToPrecision(c.x, c.prec), c.want) << c.x << " prec " << c.prec;
  }
}

TEST(RoundToPrecision, LeavesNaNAndInfinitiesAlone) {
  EXPECT_TRUE(std::isnan(pricing::RoundToPrecision(std::nan(""), 2)));
  EXPECT_EQ(pricing::RoundToPrecision(kInf, 2), kInf);
  EXPECT_EQ(pricing::RoundToPrecision(-kInf, 0), -kInf);
}

TEST(RoundToPrecision, KeepsTheSignOfARoundedNegativeZero) {
  const double zero = pricing::RoundToPrecision(-0.001, 2);
  EXPECT_EQ(zero, 0);
  EXPECT_TRUE(std::signbit(zero));
}

TEST(RoundToPrecision, ReadsANegativePrecisionAsZeroAndAHugeOneAsExact) {
  EXPECT_EQ(pricing::RoundToPrecision(1234.5678, -1), 1235);
  EXPECT_EQ(pricing::RoundToPrecision(2.5, std::numeric_limits<int>::min()), 2);
  EXPECT_EQ(pricing::RoundToPrecision(0.1, 5000), 0.1);
  EXPECT_EQ(pricing::RoundToPrecision(-1.7976931348623157e308, std::numeric_limits<int>::max()),
            -1.7976931348623157e308);
  EXPECT_EQ(pricing::RoundToPrecision(1.7976931348623157e308, 1073), 1.7976931348623157e308);
}

// printf and strtod of the C library round correctly too; both paths must agree everywhere.
TEST(RoundToPrecision, AgreesWithPrintfAndStrtod) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> mantissa(-1, 1);
  std::uniform_int_distribution<int> exponent(-12, 12);
  for (int i = 0; i < 20000; ++i) {
    const double x = std::ldexp(mantissa(random), exponent(random) * 3);
    const int prec = i % 13;
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", prec, x);
    ASSERT_EQ(pricing::RoundToPrecision(x, prec), std::strtod(text, nullptr)) << text;
  }
}

TEST(Multiply, RoundsTheProductOnce) {
  EXPECT_EQ(pricing::Multiply(100, 1.05, 2), 105);
  EXPECT_EQ(pricing::Multiply(0.00012345, 1.05, 8), 0.00012962);
  EXPECT_EQ(pricing::Multiply(6000, 1.05, 2), 6300);
  // Rounding the price first would give 1.01 * 1.1 = 1.111 -> 1.11; the product is 1.1154.
  EXPECT_EQ(pricing::Multiply(1.014, 1.1, 2), 1.12);
  EXPECT_TRUE(std::isnan(pricing::Multiply(kInf, 0, 2)));
}

}  // namespace
