#include "notify/levels.h"

namespace notify {

// Level 1 lets errors through only, and opened or cancelled orders need level 3; any other
// non-zero level (including ones above 3) sends errors and fills.
bool CanSend(std::int64_t level, int kind) {
  return level != 0 && (level != 1 || kind == Error) && (kind != OpenedOrCancelled || level == 3);
}

}  // namespace notify
