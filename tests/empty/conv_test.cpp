#include "empty/conv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using net::json::Value;

TEST(AsString, WritesTextIntegersAndShortestPlainFloats) {
  struct Case {
    Value value;
    std::string want;
  } cases[] = {
      {std::string("6500.01"), "6500.01"},
      {std::string(""), ""},
      {std::int64_t{-42}, "-42"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {1e21, "1000000000000000000000"},
      {0.0000001, "0.0000001"},
      {12345678.0, "12345678"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-2.5, "-2.5"},
      {5e-324, "0." + std::string(323, '0') + "5"},
      {true, ""},
      {false, ""},
      {Value{}, ""},
      {net::json::Array{Value{std::string("x")}}, ""},
      {net::json::Object{{"a", Value{1.0}}}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(empty::AsString(c.value), c.want) << c.want;
}

TEST(AsFloat64, ReadsNumbersAndNumericTextElseZero) {
  struct Case {
    Value value;
    double want;
  } cases[] = {
      {12.5, 12.5},
      {std::int64_t{-7}, -7},
      {std::uint64_t{7}, 0},  // unsigned integers are not read
      {std::string("12.5"), 12.5},
      {std::string("-1e3"), -1000},
      {std::string("+.5"), 0.5},
      {std::string("1E-2"), 0.01},
      {std::string("1e400"), 0},
      {std::string("-1e400"), 0},
      {std::string("abc"), 0},
      {std::string(""), 0},
      {std::string(" 1"), 0},
      {std::string("1 "), 0},
      {std::string("1,5"), 0},
      {std::string("0x10"), 0},
      {std::string("+-1"), 0},
      {std::string("--1"), 0},
      {std::string("nan(1)"), 0},
      {std::string("12.5\0", 5), 0},
      {Value{}, 0},
      {true, 0},
      {net::json::Array{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(empty::AsFloat64(c.value), c.want) << c.want;
}

TEST(AsFloat64, ReadsTheWordsInfinityAndNaNInAnyCase) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(empty::AsFloat64(Value{std::string("inf")}), inf);
  EXPECT_EQ(empty::AsFloat64(Value{std::string("-Infinity")}), -inf);
  EXPECT_EQ(empty::AsFloat64(Value{std::string("+INF")}), inf);
  EXPECT_TRUE(std::isnan(empty::AsFloat64(Value{std::string("NaN")})));
  EXPECT_TRUE(std::isnan(empty::AsFloat64(Value{std::string("nan")})));
}

}  // namespace
