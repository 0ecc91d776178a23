#include "pricing/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using pricing::Decimal;

TEST(Decimal, SumsAndDifferencesAreThoseOfTheWrittenDecimals) {
  struct Case {
    double a;
    double b;
    double sum;
    double difference;
  } cases[] = {
      {0.1, 0.2, 0.3, -0.1},     {0.01, 0.008, 0.018, 0.002},
      {1e-8, 2e-8, 3e-8, -1e-8}, {7350.5, 0.25, 7350.75, 7350.25},
      {1e21, 1e-7, 1e21, 1e21},  // far apart: the nearest double
      {-0.3, 0.1, -0.2, -0.4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((Decimal(c.a) + Decimal(c.b)).ToDouble(), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ((Decimal(c.a) - Decimal(c.b)).ToDouble(), c.difference) << c.a << " - " << c.b;
  }
}

TEST(Decimal, ComparesExactly) {
  EXPECT_TRUE(Decimal(0.3) < Decimal(0.1) + Decimal(0.2) + Decimal(1e-17));
  EXPECT_FALSE(Decimal(0.3) < Decimal(0.1) + Decimal(0.2));
  EXPECT_FALSE((Decimal(0.3) - Decimal(0.1) - Decimal(0.2)).IsPositive());
  EXPECT_TRUE(Decimal(1e-300).IsPositive());
}

TEST(Decimal, ValuesBeyondExactRangeFallBackToPlainArithmetic) {
  const double huge = std::numeric_limits<double>::max();
  EXPECT_EQ((Decimal(1e-300) + Decimal(1e300)).ToDouble(), 1e300);
  EXPECT_EQ((Decimal(huge) + Decimal(0.0)).ToDouble(), huge);
  EXPECT_TRUE(
      std::isinf((Decimal(std::numeric_limits<double>::infinity()) + Decimal(1)).ToDouble()));
}

// Sums of sums grow without a new scaling step; past the exact range they go on as doubles.
TEST(Decimal, RepeatedSumsFallBackToPlainArithmetic) {
  const struct {
    double start;
    int doublings;
  } cases[] = {
      {1.5, 130},
      {-1.5, 130},
      {0.1, 130},
      {2.4175315863769755e35, 11},  // a sum scaled up to near the exact range's limit
  };
  for (const auto& c : cases) {
    Decimal total = Decimal() + Decimal(c.start);
    for (int i = 0; i < c.doublings; ++i) total = total + total;
    EXPECT_EQ(total.ToDouble(), std::ldexp(c.start, c.doublings)) << c.start;
    EXPECT_EQ(total.IsPositive(), c.start > 0) << c.start;
  }
}

}  // namespace
