#include "model/aggregate.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

namespace model {

namespace {

// 2^63: every double q with -2^63 <= q < 2^63 truncates to a value of std::int64_t.
constexpr double kInt64Bound = 9223372036854775808.0;

bool ValidWidth(double agg) {
  return std::isfinite(agg) && agg > 0;
}

}  // namespace

std::optional<double> StepPrice(double price, double agg) {
  if (!ValidWidth(agg)) return std::nullopt;
  const double quotient = price / agg + 0.5;
  // NaN fails both comparisons, the infinities one of them.
  if (!(quotient >= -kInt64Bound && quotient < kInt64Bound)) return std::nullopt;
  const double step = static_cast<double>(static_cast<std::int64_t>(quotient)) * agg;
  if (!std::isfinite(step)) return std::nullopt;
  return step;
}

std::size_t BookAggregator::PriceHash::operator()(double price) const noexcept {
  // Adding +0.0 turns -0.0 into +0.0 and leaves every other value unchanged.
  return std::hash<double>{}(price + 0.0);
}

BookAggregator::BookAggregator(double agg) : agg_(agg) {}

void BookAggregator::Reserve(std::size_t entries) {
  book_.reserve(entries);
  levelByPrice_.reserve(entries);
}

void BookAggregator::Add(double price, double size) {
  const std::optional<double> step = StepPrice(price, agg_);
  if (!step) return;
  const auto [level, added] = levelByPrice_.try_emplace(*step, book_.size());
  if (added) {
    book_.push_back(BookEntry{*step, size, false});
  } else {
    book_[level->second].Size += size;
  }
}

Book BookAggregator::Take() {
  levelByPrice_.clear();
  Book book = std::move(book_);
  book_.clear();
  return book;
}

Book AggregateBook(std::span<const PriceSize> entries, double agg) {
  BookAggregator aggregator(agg);
  aggregator.Reserve(entries.size());
  for (const PriceSize& entry : entries) aggregator.Add(entry.price, entry.size);
  return aggregator.Take();
}

}  // namespace model
