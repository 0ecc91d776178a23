// Aggregation of an order book side into price steps: the rounding of a price to its step, the
// summing of equal steps in order of first appearance, entries that name no step, and agreement
// with the plain scan through Book::EntryByPrice on a large random book.
#include "model/aggregate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using model::AggregateBook;
using model::Book;
using model::PriceSize;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct AggregateCase {
  std::string name;
  std::vector<PriceSize> entries;
  double agg;
  std::vector<PriceSize> levels;  // expected (price, size) in order
};

void PrintTo(const AggregateCase& c, std::ostream* os) {
  *os << c.name;
}

class Aggregate : public ::testing::TestWithParam<AggregateCase> {};

TEST_P(Aggregate, GroupsPricesIntoSteps) {
  const AggregateCase& c = GetParam();
  const Book book = AggregateBook(c.entries, c.agg);
  ASSERT_EQ(book.size(), c.levels.size());
  for (std::size_t i = 0; i < book.size(); ++i) {
    EXPECT_EQ(book[i].Price, c.levels[i].price) << "level " << i;
    EXPECT_DOUBLE_EQ(book[i].Size, c.levels[i].size) << "level " << i;
    EXPECT_FALSE(book[i].Skip);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Aggregate,
    ::testing::Values(
        AggregateCase{
            "NearbyPricesShareTheirStep", {{6504.99, 1.5}, {6495.00, 2}}, 10, {{6500, 3.5}}},
        AggregateCase{"TheHalfGoesUp", {{6505, 1}}, 10, {{6510, 1}}},
        AggregateCase{"JustBelowTheHalfGoesDown", {{6504.999, 1}}, 10, {{6500, 1}}},
        AggregateCase{
            "UnitSteps", {{6999.60, 1}, {7000.40, 2}, {7000.5, 4}}, 1, {{7000, 3}, {7001, 4}}},
        AggregateCase{"OrderOfFirstAppearance",
                      {{21, 1}, {9, 2}, {19, 3}, {11, 4}, {35, 5}},
                      10,
                      {{20, 4}, {10, 6}, {40, 5}}},
        AggregateCase{
            "FractionalSteps", {{0.123, 1}, {0.1249, 1}, {0.126, 1}}, 0.01, {{0.12, 2}, {0.13, 1}}},
        // The quotient is cut towards zero, so near zero both signs meet at the step 0.
        AggregateCase{"BothSidesOfZeroShareTheZeroStep",
                      {{0.3, 1}, {-0.3, 2}, {-0.6, 4}, {-1.6, 8}},
                      1,
                      {{0, 7}, {-1, 8}}},
        AggregateCase{"EntriesWithoutAStepAreLeftOut",
                      {{kNaN, 1}, {kInf, 1}, {-kInf, 1}, {1e300, 1}, {5, 2}},
                      1,
                      {{5, 2}}},
        AggregateCase{"ZeroWidthMakesNoSteps", {{5, 1}}, 0, {}},
        AggregateCase{"NegativeWidthMakesNoSteps", {{5, 1}}, -10, {}},
        AggregateCase{"InfiniteWidthMakesNoSteps", {{5, 1}}, kInf, {}},
        AggregateCase{"NaNWidthMakesNoSteps", {{5, 1}}, kNaN, {}},
        AggregateCase{"EmptyBook", {}, 10, {}}),
    [](const auto& info) { return info.param.name; });

TEST(StepPrice, QuotientsAtTheEdgeOfTheIntegerRange) {
  // 2^63 - 1024 is the largest double below 2^63; 2^63 itself does not fit.
  EXPECT_EQ(model::StepPrice(9223372036854774784.0, 1), 9223372036854774784.0);
  EXPECT_EQ(model::StepPrice(9223372036854775808.0, 1), std::nullopt);
  EXPECT_EQ(model::StepPrice(-9223372036854775808.0, 1), -9223372036854775808.0);
  EXPECT_EQ(model::StepPrice(-9223372036854777856.0, 1), std::nullopt);
  // A finite quotient whose step overflows the double range.
  EXPECT_EQ(model::StepPrice(1.7e308, 1e308), std::nullopt);
}

TEST(StepPrice, MinusZeroAndZeroAreOneLevel) {
  // -0.0 == 0.0, so their entries share one level, as a scan with EntryByPrice finds them.
  model::BookAggregator aggregator(1);
  aggregator.Add(-0.0, 1);
  aggregator.Add(0.0, 2);
  aggregator.Add(-0.2, 4);
  const Book book = aggregator.Take();
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(book[0].Size, 7);
}

TEST(BookAggregator, TakeEmptiesIt) {
  model::BookAggregator aggregator(10);
  aggregator.Add(100, 1);
  EXPECT_EQ(aggregator.Take().size(), 1u);
  aggregator.Add(100, 2);
  const Book again = aggregator.Take();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].Size, 2);
}

// The plain definition: find the step's level by scanning the book.
Book ScanAggregate(const std::vector<PriceSize>& entries, double agg) {
  Book book;
  for (const PriceSize& e : entries) {
    const auto step = model::StepPrice(e.price, agg);
    if (!step) continue;
    if (model::BookEntry* level = book.EntryByPrice(*step)) {
      level->Size += e.size;
    } else {
      book.push_back({*step, e.size, false});
    }
  }
  return book;
}

TEST(BookAggregator, AgreesWithTheScanOnALargeRandomBook) {
  std::mt19937_64 random(20171201);
  std::uniform_real_distribution<double> price(5000, 8000);
  std::uniform_real_distribution<double> size(0.001, 10);
  std::vector<PriceSize> entries;
  for (int i = 0; i < 5000; ++i) entries.push_back({price(random), size(random)});
  for (const double agg : {0.01, 0.5, 1.0, 10.0, 250.0}) {
    const Book fast = AggregateBook(entries, agg);
    const Book plain = ScanAggregate(entries, agg);
    ASSERT_EQ(fast.size(), plain.size()) << "agg " << agg;
    for (std::size_t i = 0; i < fast.size(); ++i) {
      ASSERT_EQ(fast[i].Price, plain[i].Price) << "agg " << agg << " level " << i;
      ASSERT_EQ(fast[i].Size, plain[i].Size) << "agg " << agg << " level " << i;
    }
  }
}

}  // namespace
