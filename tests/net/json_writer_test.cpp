#include "net/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FormatNumber, ShortestTextPlainInsideTheRangeExponentOutside) {
  struct Case {
    double number;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {7000, "7000"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {1.5e-10, "1.5e-10"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {12345678, "12345678"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-2.5, "-2.5"},
      {1e-300, "1e-300"},
  };
  for (const auto& c : cases) EXPECT_EQ(net::json::FormatNumber(c.number), c.text) << c.text;
}

TEST(Writer, WritesCompactJsonAndRefusesNaN) {
  net::json::Writer w;
  w.BeginArray().BeginObject().Key("price").Number(6500).Key("size").Number(1.25).EndObject();
  w.BeginObject().EndObject().String("a\"b\n\xff").Null().Bool(true).EndArray();
  EXPECT_EQ(w.Take().value(),
            "[{\"price\":6500,\"size\":1.25},{},\"a\\\"b\\n\xEF\xBF\xBD\",null,true]");

  net::json::Writer bad;
  bad.BeginArray().Number(std::nan("")).EndArray();
  EXPECT_EQ(bad.Take().error().message, "json: unsupported value: NaN");
}

TEST(Parse, RoundTripsALooseDocument) {
  auto value = net::json::Parse(R"({"a":[1,-2,2.5,"x",true,null],"b":{}})");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(net::json::Encode(*value).value(), R"({"a":[1,-2,2.5,"x",true,null],"b":{}})");
  EXPECT_FALSE(net::json::Parse("<html>").has_value());
  EXPECT_FALSE(net::json::Parse("").has_value());
}

}  // namespace
