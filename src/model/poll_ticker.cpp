#include "model/poll_ticker.h"

#include <algorithm>

namespace model {

void RunTicker(net::Clock& clock, const net::StopToken& stop, std::chrono::milliseconds period,
               const std::function<void()>& pass) {
  const std::chrono::system_clock::duration step = std::max(period, std::chrono::milliseconds(1));
  net::Clock::TimePoint due = clock.Now() + step;
  bool waiting = false;  // a tick fell due during the last pass
  for (;;) {
    if (waiting) {
      if (stop.Requested()) return;
    } else {
      if (!clock.WaitUntil(due, stop)) return;
      due += step;
    }
    pass();
    const net::Clock::TimePoint now = clock.Now();
    waiting = due <= now;
    if (waiting) due += step * ((now - due) / step + 1);
  }
}

}  // namespace model
