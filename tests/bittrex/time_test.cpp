// Bittrex's time layout, read with and without a fraction and written back without one.
#include "bittrex/time.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using ::testing::HasSubstr;

TEST(BittrexTime, ReadsTheLayoutAsUtc) {
  const struct {
    const char* text;
    bittrex::Time want;
  } cases[] = {
      {"2017-12-01T18:30:05", sys_days{2017y / December / 1} + 18h + 30min + 5s},
      {"2014-07-09T04:01:00.667", sys_days{2014y / July / 9} + 4h + 1min + 667ms},
      {"2014-07-09T03:55:48.77", sys_days{2014y / July / 9} + 3h + 55min + 48s + 770ms},
      {"2020-02-29T23:59:59.1234567",
       sys_days{2020y / February / 29} + 23h + 59min + 59s + 123456700ns},
  };
  for (const auto& c : cases) {
    auto time = bittrex::ParseTime(c.text);
    ASSERT_TRUE(time) << c.text << ": " << time.error().message;
    EXPECT_EQ(*time, c.want) << c.text;
  }
}

TEST(BittrexTime, RefusesTextsOutsideTheLayout) {
  for (const char* text :
       {"", "2017-12-01", "2017-12-01 18:30:05", "2017-12-01T18:30:05Z", "2017-12-01T18:30:05.",
        "2017-13-01T18:30:05", "2017-02-30T18:30:05", "2017-12-01T24:00:00", "2017-12-01T18:60:05",
        "2017-12-01T18:30:5x", "0001-01-01T00:00:00"}) {
    auto time = bittrex::ParseTime(text);
    ASSERT_FALSE(time) << text;
    EXPECT_THAT(time.error().message, HasSubstr(std::string("parsing time \"") + text + "\""));
  }
}

TEST(BittrexTime, WritesTheLayoutWithoutTheFraction) {
  EXPECT_EQ(bittrex::FormatTime(sys_days{2014y / July / 9} + 4h + 1min + 667ms),
            "2014-07-09T04:01:00");
  EXPECT_EQ(bittrex::FormatTime(sys_days{1969y / December / 31} + 23h + 59min + 59s + 500ms),
            "1969-12-31T23:59:59");
}

}  // namespace
