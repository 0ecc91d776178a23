// One polling sell loop between its ticks. It keeps the open orders it compared last and the
// identities of every fill it has seen; each pass reports the orders that were opened or
// cancelled and the fills that are new, answers each new buy fill with a limit sell order at the
// buy price times the multiplier, and tries again the sell orders it still owes. What the
// exchange held before the first snapshots is never acted on.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/market.h"
#include "model/pending_sells.h"
#include "model/poll_part.h"
#include "model/poll_report.h"
#include "net/result.h"
#include "pricing/decimal.h"

namespace model {

class PollLoop {
 public:
  // `part`, `report`, `clock` and `stop` must outlive the loop; the part's own work after each
  // pass waits on `clock` and ends its pauses when `stop` is asked for.
  PollLoop(PollPart& part, PollReporter& report, double multiplier, Markets hold, net::Clock& clock,
           const net::StopToken& stop);

  // Takes the first snapshots of the open orders and the fills; fails with the first fetch error.
  net::Status Start();
  // One pass. Its errors are reported and never end the loop.
  void Pass();
  // Writes the sell orders still owed to the log; the loop is about to end.
  void Finish() const;

  std::size_t OwedSells() const { return pending_.Count(); }

 private:
  void Listen();
  void Sell();
  void Answer(const std::vector<PolledFill>& fills);
  // What is sold for one buy fill: its whole amount, or on a held market its order's share of
  // the fixed quantity.
  pricing::Decimal Quantity(const PolledFill& fill);

  // What one buy order on a held market has filled, and what the loop has sold of it.
  struct Held {
    pricing::Decimal filled;
    pricing::Decimal sold;
  };

  PollPart& part_;
  net::Clock& clock_;
  const net::StopToken& stop_;
  PollReporter& report_;
  double multiplier_;
  Markets hold_;
  std::vector<PolledOrder> open_;  // advanced only by a pass that compared it in full
  std::set<std::string> seen_;     // every fill key seen since the start
  PendingSells pending_;
  std::map<std::string, Held> held_;  // by order, for the orders of held markets
  PendingSells::Time passStart_{};
};

}  // namespace model
