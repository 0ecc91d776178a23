#include "net/clock.h"

#include <poll.h>

#include <algorithm>
#include <thread>

namespace net {

bool Clock::WaitUntil(TimePoint when, const StopToken& stop) {
  if (stop.Requested()) return false;
  SleepUntil(when);
  return !stop.Requested();
}

namespace {

// Without a wake-up descriptor the wait looks at the stop this often.
constexpr std::chrono::milliseconds kNap{200};

class RealClock final : public Clock {
 public:
  TimePoint Now() override { return std::chrono::system_clock::now(); }
  void SleepUntil(TimePoint when) override { std::this_thread::sleep_until(when); }

  bool WaitUntil(TimePoint when, const StopToken& stop) override {
    for (;;) {
      if (stop.Requested()) return false;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Now());
      if (left.count() <= 0) return true;
      pollfd wake{stop.WakeFd(), POLLIN, 0};
      const bool canWake = wake.fd >= 0;
      auto slice = std::min<std::chrono::milliseconds>(left, std::chrono::hours(1));
      if (!canWake) slice = std::min(slice, kNap);
      // A signal ends the poll early (EINTR) and the loop looks at the stop again.
      poll(canWake ? &wake : nullptr, canWake ? 1 : 0, static_cast<int>(slice.count()));
    }
  }
};

}  // namespace

Clock& SystemClock() {
  static RealClock clock;
  return clock;
}

}  // namespace net
