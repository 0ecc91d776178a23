// One polling sell loop between its ticks. It keeps the open orders it compared last and the
// identities of the fills it has seen; each pass reports the orders that were opened or
// cancelled and the fills that are new, answers each new buy fill with a limit sell order at the
// buy price times the multiplier, and tries again the sell orders it still owes. What the
// exchange held before the first snapshots is never acted on.
//
// A fill's identity is kept for as long as the exchange lists the fill, and a day beyond, so
// that a loop running for months holds only what the exchange's window shows: it is forgotten
// once at least a day and a hundred successful fetches of the fills have all left it out. A fill
// that drops out of the window never comes back, and a reply that leaves it out by mistake does
// not do so that often for that long. The share sold of a held order is kept likewise, and as
// long as the order is open.
#pragma once

#include <cstdint>
#include <map>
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
  // How many fills and held orders the loop remembers.
  std::size_t RememberedFills() const { return seen_.size(); }
  std::size_t RememberedHeldOrders() const { return held_.size(); }

 private:
  void Listen();
  void Sell();
  void Answer(const std::vector<PolledFill>& fills);
  // Forgets the fills, and the held orders, that the replies have left out for long enough.
  void Forget();
  // What is sold for one buy fill: its whole amount, or on a held market its order's share of
  // the fixed quantity.
  pricing::Decimal Quantity(const PolledFill& fill);

  // When a successful fetch of the fills last listed something: the pass's time and the count
  // of successful fetches so far.
  struct Sighting {
    PendingSells::Time at{};
    std::uint64_t fetch = 0;
  };

  // What one buy order on a held market has filled, and what the loop has sold of it.
  struct Held {
    pricing::Decimal filled;
    pricing::Decimal sold;
    Sighting listed;
  };

  PollPart& part_;
  net::Clock& clock_;
  const net::StopToken& stop_;
  PollReporter& report_;
  double multiplier_;
  Markets hold_;
  std::vector<PolledOrder> open_;         // advanced only by a pass that compared it in full
  std::map<std::string, Sighting> seen_;  // the fill keys seen and not forgotten yet
  std::uint64_t fetches_ = 0;             // successful fetches of the fills
  PendingSells pending_;
  std::map<std::string, Held> held_;  // by order, for the orders of held markets
  PendingSells::Time passStart_{};
};

}  // namespace model
