// The simulator's command line and the form reader its stand-ins share.
#include "sim/options.h"

#include <gtest/gtest.h>

#include "sim/form.h"

namespace {

// Also the order in which the usage line and the "known:" part of an error list the names,
// whatever order the arguments use.
const std::vector<std::string> kKnown = {"Bitstamp", "CEX.IO", "GDAX"};

TEST(SimOptions, DefaultsAndEachOption) {
  auto defaults = sim::ParseOptions({}, kKnown);
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(defaults->exchanges, kKnown);
  EXPECT_EQ(defaults->seed, 1u);
  EXPECT_EQ(defaults->speed, sim::kDefaultSpeed);
  EXPECT_EQ(defaults->faults, 0);
  EXPECT_EQ(defaults->cexioLimit, 0u);
  EXPECT_EQ(defaults->cexioWindow, 600u);
  EXPECT_FALSE(defaults->help);

  // Names match without regard to case and come back in the known spelling. A repeat is dropped
  // and the order of first mention is kept, so "gdax,Bitstamp,GDAX" gives GDAX, Bitstamp and not
  // the order of kKnown.
  auto set = sim::ParseOptions(
      {"--exchanges=gdax,Bitstamp,GDAX", "--seed=42", "--speed=0", "--faults=0.25",
       "--cexio-limit=600/60"},
      kKnown);
  ASSERT_TRUE(set.has_value()) << set.error();
  EXPECT_EQ(set->exchanges, (std::vector<std::string>{"GDAX", "Bitstamp"}));
  EXPECT_EQ(set->seed, 42u);
  EXPECT_EQ(set->speed, 0);
  EXPECT_EQ(set->faults, 0.25);
  EXPECT_EQ(set->cexioLimit, 600u);
  EXPECT_EQ(set->cexioWindow, 60u);
  // A limit without "/SECONDS" leaves the window at its default.
  EXPECT_EQ(sim::ParseOptions({"--cexio-limit=600"}, kKnown)->cexioWindow, 600u);
  EXPECT_TRUE(sim::ParseOptions({"--help"}, kKnown)->help);
  EXPECT_NE(sim::Usage(kKnown).find("Bitstamp,CEX.IO,GDAX"), std::string::npos);
}

TEST(SimOptions, ErrorsNameTheArgument) {
  // Options that take a value need the "=", so a bare "--seed" is unknown rather than malformed,
  // and "--help" takes none. Infinity and NaN parse as floating-point numbers, so the ranges have
  // to refuse them explicitly.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--exchanges=Kraken", "unknown exchange: \"Kraken\" (known: Bitstamp, CEX.IO, GDAX)"},
      {"--exchanges=", "unknown exchange: \"\" (known: Bitstamp, CEX.IO, GDAX)"},
      {"--seed=-1", "--seed needs a whole number from 0 up: --seed=-1"},
      {"--seed=x", "--seed needs a whole number from 0 up: --seed=x"},
      {"--speed=-2", "--speed needs a number from 0 up: --speed=-2"},
      {"--speed=inf", "--speed needs a number from 0 up: --speed=inf"},
      {"--faults=1.5", "--faults needs a share from 0 to 1: --faults=1.5"},
      {"--faults=nan", "--faults needs a share from 0 to 1: --faults=nan"},
      {"--cexio-limit=x", "--cexio-limit needs N or N/SECONDS, whole numbers: --cexio-limit=x"},
      {"--cexio-limit=600/0",
       "--cexio-limit needs N or N/SECONDS, whole numbers: --cexio-limit=600/0"},
      {"--seed", "unknown option: --seed"},
      {"--help=1", "unknown option: --help=1"},
      {"--verbose", "unknown option: --verbose"},
      {"Bitstamp", "unknown option: Bitstamp"},
  };
  for (const auto& [arg, error] : cases) {
    // One argument per call, so the error can come from nowhere else.
    auto parsed = sim::ParseOptions({arg}, kKnown);
    ASSERT_FALSE(parsed.has_value()) << arg;
    EXPECT_EQ(parsed.error(), error);
  }
}

TEST(SimForm, DecodesPairsInOrder) {
  // The empty piece between "&&" gives no field, while "c" without "=" gives an empty value. "+"
  // becomes a space and "%21" becomes "!", but the malformed "%zz" and the cut-off "%2" stay as
  // they are.
  const sim::FormFields fields = sim::DecodeForm("a=1&b=x+y%21&&c&d=%zz&a=2&e=%2");
  const sim::FormFields expected = {{"a", "1"},   {"b", "x y!"}, {"c", ""},
                                    {"d", "%zz"}, {"a", "2"},    {"e", "%2"}};
  EXPECT_EQ(fields, expected);
  // Both "a" fields are kept, and the lookup takes the first.
  EXPECT_EQ(sim::FormValue(fields, "a"), "1");
  // A missing field reads like an empty one, which is why HasField has to tell "z" from "c".
  EXPECT_EQ(sim::FormValue(fields, "z"), "");
  EXPECT_TRUE(sim::HasField(fields, "c"));
  EXPECT_FALSE(sim::HasField(fields, "z"));
  EXPECT_TRUE(sim::DecodeForm("").empty());
}

}  // namespace
