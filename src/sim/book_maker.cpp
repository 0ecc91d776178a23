#include "sim/book_maker.h"

#include <array>
#include <cmath>

namespace sim {

namespace {

constexpr double kSpacingShare = 0.002;
constexpr std::array<double, 5> kWallDistances = {0.015, 0.03, 0.05, 0.08, 0.12};

// A well mixed 64-bit hash (splitmix64's finaliser).
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A number in [0, 1) that depends only on its inputs.
double Unit(std::uint64_t seed, std::uint64_t a, std::uint64_t b) {
  return static_cast<double>(Mix(Mix(Mix(seed) ^ a) ^ b) >> 11) * 0x1.0p-53;
}

double Step(int decimals) {
  return std::pow(10.0, -decimals);
}

}  // namespace

double RoundTo(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

double LevelSpacing(const BookShape& shape) {
  const double step = Step(shape.priceDecimals);
  return std::max(step, RoundTo(shape.price * kSpacingShare, shape.priceDecimals));
}

double BestPrice(const BookShape& shape, Side side) {
  const double half =
      std::max(Step(shape.priceDecimals), RoundTo(LevelSpacing(shape) / 2, shape.priceDecimals));
  const double price = RoundTo(shape.price, shape.priceDecimals);
  return side == Side::buy ? price - half : price + half;
}

std::vector<Level> MakeBookSide(const BookShape& shape, Side side, std::size_t depth) {
  const double spacing = LevelSpacing(shape);
  const double best = BestPrice(shape, side);
  const double direction = side == Side::buy ? -1 : 1;
  const auto sideCode = static_cast<std::uint64_t>(side == Side::buy ? 1 : 2);

  std::vector<Level> levels;
  levels.reserve(depth);
  for (std::size_t i = 0; i < depth; ++i) {
    const double price =
        RoundTo(best + direction * static_cast<double>(i) * spacing, shape.priceDecimals);
    if (price <= 0) break;
    const auto ticks = static_cast<std::uint64_t>(std::llround(price / Step(shape.priceDecimals)));
    double amount = shape.usualAmount * (0.2 + 1.6 * Unit(shape.seed, sideCode, ticks));
    levels.push_back({price, amount});
  }
  for (std::size_t w = 0; w < kWallDistances.size(); ++w) {
    const double distance =
        std::abs(shape.price * kWallDistances[w] - std::abs(best - shape.price));
    const auto index = static_cast<std::size_t>(std::llround(distance / spacing));
    if (index >= levels.size()) continue;
    levels[index].amount += shape.usualAmount * (5 + 15 * Unit(shape.seed, sideCode + 10, w));
  }
  for (auto& level : levels) {
    level.amount =
        std::max(RoundTo(level.amount, shape.amountDecimals), Step(shape.amountDecimals));
  }
  return levels;
}

}  // namespace sim
