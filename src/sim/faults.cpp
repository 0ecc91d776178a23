#include "sim/faults.h"

#include <algorithm>
#include <array>

namespace sim {

Faults::Faults(double share, std::uint64_t seed)
    : share_(std::clamp(share, 0.0, 1.0)), dice_(seed) {}

bool Faults::Roll() {
  if (share_ <= 0) return false;
  return std::uniform_real_distribution<double>(0, 1)(dice_) < share_;
}

Fault Faults::Next() {
  static constexpr std::array<Fault, 5> kinds = {
      Fault::errorReply, Fault::slowReply, Fault::cutReply, Fault::dropBefore, Fault::dropAfter};
  if (!Roll()) return Fault::none;
  return kinds[std::uniform_int_distribution<std::size_t>(0, kinds.size() - 1)(dice_)];
}

}  // namespace sim
