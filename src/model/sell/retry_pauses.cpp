#include "model/sell/retry_pauses.h"

#include <algorithm>

namespace model {

namespace {

constexpr std::chrono::milliseconds kLongestPause = std::chrono::hours(1);

}  // namespace

std::chrono::milliseconds RetryPauses::After(int failures) const {
  if (failures <= 1) return std::min(first, kLongestPause);
  std::chrono::milliseconds pause = second;
  for (int i = 2; i < failures && pause < kLongestPause; ++i) pause *= 2;
  return std::min(pause, kLongestPause);
}

}  // namespace model
