// The pauses between the tries of something that keeps failing: a first pause after one failure,
// a second after two, and from then on twice the pause before with each further failure, up to
// an hour.
#pragma once

#include <chrono>

namespace model {

struct RetryPauses {
  std::chrono::milliseconds first{0};
  std::chrono::milliseconds second{0};

  // The pause after `failures` failures in a row (one or more).
  std::chrono::milliseconds After(int failures) const;
};

}  // namespace model
