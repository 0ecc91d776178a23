// What the user hears while an exchange does not answer a loop's look-ups: one notice when the
// look-ups start failing, a reminder at most once an hour while they go on, and one notice when
// the exchange answers again. Every failure still goes to the log.
#pragma once

#include <chrono>
#include <string>

#include "model/sell/retry_pauses.h"
#include "model/sell/sell_report.h"
#include "net/clock.h"
#include "net/result.h"

namespace model {

class Outage {
 public:
  using Time = net::Clock::SteadyPoint;

  // `name` is the exchange's name in the notice of its recovery; `report` must outlive this.
  Outage(std::string name, SellReport& report) : name_(std::move(name)), report_(report) {}

  // A look-up failed at `now`: the log, and a notice when it begins an outage or the last notice
  // is an hour old.
  void Failed(const net::Error& error, Time now);
  // Every look-up of a round succeeded: after failures, one notice that the exchange answers.
  void Answered(Time now);

  bool Down() const { return failures_ > 0; }

 private:
  std::string name_;
  SellReport& report_;
  int failures_ = 0;
  Time since_{};
  RepeatNotice notice_;
};

}  // namespace model
