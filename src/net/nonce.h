// Nonces that only grow. Exchanges refuse a nonce that is not larger than the last one they saw,
// and the wall clock can step backwards (a time sync, a manual change), so each client draws its
// nonces from one Nonces: the clock's time in the exchange's unit, or one more than the last
// nonce when that is larger.
#pragma once

#include <chrono>
#include <cstdint>

#include "net/clock.h"

namespace net {

class Nonces {
 public:
  // Nonces counting `unit`s since 1970-01-01 00:00:00 UTC on `clock`, which must outlive this.
  explicit Nonces(Clock& clock, std::chrono::nanoseconds unit = std::chrono::nanoseconds{1})
      : clock_(&clock), unit_(unit) {}

  // The next nonce: strictly larger than every one given before.
  std::int64_t Next();

 private:
  Clock* clock_;
  std::chrono::nanoseconds unit_;
  std::int64_t last_ = 0;
};

}  // namespace net
