#include "model/sell/outage.h"

namespace model {

void Outage::Failed(const net::Error& error, Time now) {
  if (failures_++ == 0) {
    since_ = now;
    notice_ = {};
  }
  if (notice_.Tell(now)) {
    report_.Error(error);
  } else {
    report_.LogError(error);
  }
}

void Outage::Answered(Time now) {
  if (failures_ == 0) return;
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - since_).count();
  report_.Resumed(name_ + " answers again, after " + std::to_string(failures_) +
                  " failures in " + std::to_string(minutes) + " minutes");
  failures_ = 0;
}

}  // namespace model
