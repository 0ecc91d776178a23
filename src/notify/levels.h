// Which notices go out at which notification level: 0 nothing, 1 errors only, 2 errors and
// filled orders (the default), 3 everything, including opened and cancelled orders.
#pragma once

#include <cstdint>

namespace notify {

enum Kind : int { Error = 1, Filled = 2, OpenedOrCancelled = 3 };

// Whether a notice of `kind` may be sent at `level`.
bool CanSend(std::int64_t level, int kind);

}  // namespace notify
