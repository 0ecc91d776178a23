#include "net/nonce.h"

#include <algorithm>

namespace net {

std::int64_t Nonces::Next() {
  const auto since =
      std::chrono::duration_cast<std::chrono::nanoseconds>(clock_->Now().time_since_epoch());
  last_ = std::max(since / unit_, last_ + 1);
  return last_;
}

}  // namespace net
