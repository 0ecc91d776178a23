#include "sim/random_walk.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr double kMinute = 60;
constexpr double kDay = 24 * 60 * kMinute;
constexpr double kTickSeconds = 10;               // the walk moves in steps of this much walk time
constexpr double kMaxSecondsAtOnce = kDay;        // a longer jump only moves the walk a day
constexpr double kPull = 0.2 / kMinute;           // how fast the noise returns to the target
constexpr double kNoise = 0.0008;                 // the noise's spread per root walk minute
constexpr double kDrift = 0.0003;                 // the base's spread per root walk minute
constexpr double kBaseReturn = 3 * 60 * kMinute;  // how slowly the base drifts back to its anchor

}  // namespace

RandomWalk::RandomWalk(double start, std::uint64_t seed)
    : dice_(seed), anchor_(start), base_(start), price_(start) {
  // A made-up past day: opened near the start price, dipped a little, and peaked a few percent
  // above it some hours ago.
  auto past = [&](double hoursAgo, double price) {
    minutes_.push_back({-hoursAgo * 60 * kMinute, price, price, price});
  };
  past(23.9, start * (1 + Uniform(-0.01, 0.01)));
  past(18, start * (1 - Uniform(0.02, 0.04)));
  past(8, start * (1 + Uniform(0.03, 0.05)));
  past(0, start);
  NextDip(Uniform(10, 30) * kMinute);
}

double RandomWalk::Uniform(double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(dice_);
}

void RandomWalk::NextDip(double afterSeconds) {
  phase_ = Phase::calm;
  nextDip_ = now_ + afterSeconds;
}

void RandomWalk::Advance(double seconds) {
  seconds = std::min(seconds, kMaxSecondsAtOnce);
  while (seconds > 0) {
    const double step = std::min(seconds, kTickSeconds);
    Tick(step);
    seconds -= step;
  }
}

void RandomWalk::Tick(double seconds) {
  now_ += seconds;
  const double minutes = seconds / kMinute;
  std::normal_distribution<double> normal;
  base_ *= std::exp(kDrift * std::sqrt(minutes) * normal(dice_) +
                    std::log(anchor_ / base_) * seconds / kBaseReturn);
  noise_ += -kPull * seconds * noise_ + kNoise * std::sqrt(minutes) * normal(dice_);

  double factor = 1;  // the dip's share of the base
  if (phase_ == Phase::calm && now_ >= nextDip_) {
    phase_ = Phase::falling;
    phaseStart_ = now_;
    phaseLength_ = Uniform(10, 20) * kMinute;
    dipDepth_ = Uniform(0.06, 0.12);
    dipRebound_ = Uniform(0.04, 0.07);
  }
  if (phase_ != Phase::calm) {
    const double done = std::min(1.0, (now_ - phaseStart_) / phaseLength_);
    if (phase_ == Phase::falling) {
      factor = 1 - dipDepth_ * done;
      if (done >= 1) {
        phase_ = Phase::rising;
        phaseStart_ = now_;
        phaseLength_ = Uniform(20, 40) * kMinute;
      }
    } else {
      factor = (1 - dipDepth_) + (dipDepth_ + dipRebound_) * done;
      if (done >= 1) {
        base_ *= 1 + dipRebound_;
        factor = 1;
        NextDip(Uniform(20, 60) * kMinute);
      }
    }
  }
  price_ = base_ * factor * std::exp(noise_);
  Record();
}

void RandomWalk::Set(double price) {
  anchor_ = price;
  base_ = price;
  noise_ = 0;
  price_ = price;
  NextDip(Uniform(10, 30) * kMinute);
  Record();
}

void RandomWalk::Record() {
  if (minutes_.empty() || now_ - minutes_.back().start >= kMinute) {
    minutes_.push_back({now_, price_, price_, price_});
  } else {
    minutes_.back().high = std::max(minutes_.back().high, price_);
    minutes_.back().low = std::min(minutes_.back().low, price_);
  }
  while (minutes_.size() > 1 && minutes_.front().start < now_ - kDay) minutes_.pop_front();
}

double RandomWalk::High() const {
  double high = price_;
  for (const auto& minute : minutes_) high = std::max(high, minute.high);
  return high;
}

double RandomWalk::Low() const {
  double low = price_;
  for (const auto& minute : minutes_) low = std::min(low, minute.low);
  return low;
}

double RandomWalk::Open() const {
  return minutes_.empty() ? price_ : minutes_.front().first;
}

}  // namespace sim
