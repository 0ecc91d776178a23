/*
 * Hands the clock out by reference, so one passed in must outlive its users.
 */
#include "model/services.h"

namespace model {

net::Clock& ClockOf(const Services& services) {
  return services.clock != nullptr ? *services.clock : net::SystemClock();
}

}  // namespace model
