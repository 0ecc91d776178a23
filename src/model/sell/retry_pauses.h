// The pauses between the tries of something that keeps failing: a first pause after one failure,
// a second after two, and from then on twice the pause before with each further failure, up to
// an hour; and how often the user hears of it: the first failure, then at most once an hour.
#pragma once

#include <chrono>

#include "net/clock.h"

namespace model {

struct RetryPauses {
  std::chrono::milliseconds first{0};
  std::chrono::milliseconds second{0};

  // The pause after `failures` failures in a row (one or more).
  std::chrono::milliseconds After(int failures) const;
};

// Whether the user is told of a failure that keeps coming back, or it goes to the log alone.
class RepeatNotice {
 public:
  // True for the first failure and for one an hour or more after the last told; notes it as told.
  bool Tell(net::Clock::SteadyPoint now);
  // Takes on the other's last notice where it is later: for two failures that become one.
  void Join(const RepeatNotice& other);

 private:
  bool told_ = false;
  net::Clock::SteadyPoint toldAt_{};
};

}  // namespace model
