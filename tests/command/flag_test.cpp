/*
 * Pins how flags are found in the process-wide argument list and how text becomes a number. The
 * flag tests replace that list through SetProcessArgs and then ask GetFlag or CheckFlag, so the
 * list must be set before each lookup. The number tests need no such state: they hand a text to
 * ParseInt or ParseFloat and expect a value only if the whole text can be read.
 */
#include "command/flag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The two lookups have separate expected values because GetFlag passes over a matching word
// without an equals sign, while CheckFlag stops at it. For --market followed by --market=BTC-EUR,
// GetFlag gives BTC-EUR, but CheckFlag gives an empty value and present.
struct FlagCase {
  std::vector<std::string> words;  // the process command line without the program path
  const char* name;
  std::string getFlag;
  std::string checkValue;
  bool present;
};

// One or two dashes are accepted, three are not, and the name need only begin the word:
// --exchanges=x answers for exchange. The value starts after the first equals sign, so --price=1=2
// gives 1=2, and --market= ends the search with an empty value.
TEST(Flags, MatchTheBeginningOfAnyWordAndTakeTheFirstThatQualifies) {
  const FlagCase cases[] = {
      {{"markets", "--exchange=Bitstamp"}, "exchange", "Bitstamp", "Bitstamp", true},
      {{"markets", "-exchange=Bitstamp"}, "exchange", "Bitstamp", "Bitstamp", true},
      {{"markets", "--exchanges=x"}, "exchange", "x", "x", true},
      {{"markets", "-testing"}, "test", "", "", true},
      {{"markets", "--exchange"}, "exchange", "", "", true},
      {{"order", "--price=1=2"}, "price", "1=2", "1=2", true},
      {{"book", "--market", "--market=BTC-EUR"}, "market", "BTC-EUR", "", true},
      {{"book", "--market=A", "--market=B"}, "market", "A", "A", true},
      {{"book", "--market=", "--market=B"}, "market", "", "", true},
      {{"buy", "--test=false"}, "test", "false", "false", true},
      {{"buy", "--Exchange=x"}, "exchange", "", "", false},
      {{"buy", "exchange=x"}, "exchange", "", "", false},
      {{"buy", "---exchange=x"}, "exchange", "", "", false},
      {{"buy", "--", "--exchange=x"}, "exchange", "x", "x", true},
      {{"--exchange=first", "buy", "--exchange=second"}, "exchange", "first", "first", true},
      {{"buy"}, "exchange", "", "", false},
      {{}, "exchange", "", "", false},
      {{"buy", "--exchange=\xff\xfe", ""}, "exchange", "\xff\xfe", "\xff\xfe", true},
  };
  for (const FlagCase& c : cases) {
    std::vector<std::string> args{"/usr/bin/dipharvester"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    command::SetProcessArgs(args);
    const std::string line = testing::PrintToString(c.words);
    EXPECT_EQ(command::GetFlag(c.name), c.getFlag) << line;
    const auto [value, present] = command::CheckFlag(c.name);
    EXPECT_EQ(value, c.checkValue) << line;
    EXPECT_EQ(present, c.present) << line;
  }
}

TEST(Flags, ScanTheProgramPathToo) {
  command::SetProcessArgs({"-exchange=path", "markets"});
  EXPECT_EQ(command::GetFlag("exchange"), "path");
  // The empty list replaces the previous one, so the flag found just before is gone.
  command::SetProcessArgs(0, nullptr);
  EXPECT_FALSE(command::CheckFlag("exchange").second);
}

// A leading 0 means octal and 0x hexadecimal, so 010 is 8 and 08 fails on its second digit. The
// sign counts in the range check: 0x80000000 is 2147483648 and too large, while -0x80000000 is
// exactly the least 32-bit value.
TEST(ParseInt, FollowsThePrefixAndStaysWithin32Bits) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"4", 4},
      {"010", 8},
      {"0x10", 16},
      {"0X1f", 31},
      {"0", 0},
      {"-0", 0},
      {"00", 0},
      {"+7", 7},
      {"-12", -12},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"0x7fffffff", 2147483647},
      {"-0x80000000", std::numeric_limits<std::int32_t>::min()},
      {"017777777777", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"0x80000000", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"08", std::nullopt},
      {"0x", std::nullopt},
      {"0xg", std::nullopt},
      {"0x-1", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0b1", std::nullopt},
      {"1_000", std::nullopt},
      {"\xff", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(command::ParseInt(c.text), c.value) << c.text;
}

// Unlike in ParseInt, a leading 0 changes nothing, so 010 is 10, and hexadecimal is refused. A
// number too large for a double, such as 1e400, gives nothing rather than infinity, which has to
// be spelled out.
TEST(ParseFloat, ReadsDecimalNumbersInfAndNaN) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"0.05", 0.05},
      {"1.05", 1.05},
      {"-2.5", -2.5},
      {"+3", 3},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1E-2", 0.01},
      {"010", 10},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"inf", inf},
      {"-Inf", -inf},
      {"+INFINITY", inf},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"1=2", std::nullopt},
      {"1,5", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"0x10", std::nullopt},
      {"0x1p3", std::nullopt},
      {"1e", std::nullopt},
      {"e5", std::nullopt},
      {"++1", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"nan(123)", std::nullopt},
      {"infinit", std::nullopt},
      {"abc", std::nullopt},
      {"1.05\xff", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(command::ParseFloat(c.text), c.value) << c.text;
  // NaN is unequal to itself, so these texts cannot go into the table that is compared with
  // EXPECT_EQ.
  for (const char* text : {"nan", "NaN", "-nan", "+NAN"}) {
    const auto value = command::ParseFloat(text);
    ASSERT_TRUE(value.has_value()) << text;
    EXPECT_TRUE(std::isnan(*value)) << text;
  }
}

}  // namespace
