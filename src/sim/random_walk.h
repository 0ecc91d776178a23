// One market's price path in walk time (seconds; the venue turns real time into walk time by its
// speed). The price wanders around a slowly drifting base and is pulled back towards it
// (mean-reverting noise). Now and then a dip happens: the target falls 6 to 12 % over a short
// stretch, then climbs back to a few percent above where the dip started, and the base goes on
// from there; over walk hours the base drifts back towards its anchor (the start price, or the
// last price Set), so prices stay in a plausible range however long the walk runs. The walk keeps
// per-minute highs and lows of the last 24 walk hours for the ticker; it starts with a made-up past
// whose high lies a few percent above the start price, so a fresh walk already has a plausible
// 24-hour high. Everything follows the seed.
#pragma once

#include <cstdint>
#include <deque>
#include <random>

namespace sim {

class RandomWalk {
 public:
  RandomWalk(double start, std::uint64_t seed);

  // Moves the walk on by `seconds` of walk time (nothing for zero or less).
  void Advance(double seconds);
  // Puts the price at `price` (positive) at once; the walk goes on from there, any dip dropped.
  void Set(double price);

  double Price() const { return price_; }
  // The highest and lowest price of the last 24 walk hours, the current one included.
  double High() const;
  double Low() const;
  // The price 24 walk hours ago (the oldest one kept).
  double Open() const;
  double Now() const { return now_; }

 private:
  enum class Phase { calm, falling, rising };
  struct Minute {
    double start = 0;  // walk time the minute began
    double first = 0;
    double high = 0;
    double low = 0;
  };

  void Tick(double seconds);
  void NextDip(double afterSeconds);
  void Record();
  double Uniform(double low, double high);

  std::mt19937_64 dice_;
  double now_ = 0;
  double anchor_;     // where the base returns to, slowly
  double base_;       // where the price settles without a dip
  double noise_ = 0;  // log distance of the price from its target, pulled back to 0
  double price_;
  Phase phase_ = Phase::calm;
  double phaseStart_ = 0;
  double phaseLength_ = 0;
  double dipDepth_ = 0;    // share the target falls
  double dipRebound_ = 0;  // share above the dip's start the target climbs back to
  double nextDip_ = 0;     // walk time the next dip starts
  std::deque<Minute> minutes_;
};

}  // namespace sim
