// One polling sell loop between its ticks: the polling snapshots as a fill source of the
// owed-sell engine (owed_sells.h). It keeps the open orders it compared last and the
// identities of the fills it has seen; each pass reports the orders that were opened or
// cancelled and the fills that are new, shows the engine the sell orders that appeared, has it
// try again the sell orders it still owes, and hands it each new buy fill to answer with a limit
// sell order at the buy price times the multiplier. What the exchange held before the first
// snapshots is never acted on.
//
// A fill's identity is kept for as long as the exchange lists the fill, and a day beyond, so
// that a loop running for months holds only what the exchange's window shows: it is forgotten
// once at least a day and a hundred successful fetches of the fills have all left it out. A fill
// that drops out of the window never comes back, and a reply that leaves it out by mistake does
// not do so that often for that long. What the engine keeps of a buy order, and of an order of the
// loop's own, is forgotten likewise, and not as long as the order is open.
//
// A failed fetch goes to the log; the user hears of the exchange not answering as one outage
// (outage.h), not once a pass.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/market.h"
#include "model/sell/outage.h"
#include "model/sell/owed_sells.h"
#include "model/sell/poll_part.h"
#include "model/sell/poll_report.h"
#include "net/result.h"

namespace model {

class PollLoop {
 public:
  // `part`, `report`, `clock` and `stop` must outlive the loop; the part's own work after each
  // pass waits on `clock` and ends its pauses when `stop` is asked for.
  PollLoop(PollPart& part, PollReporter& report, double multiplier, Markets hold, net::Clock& clock,
           const net::StopToken& stop);

  // Takes the first snapshots of the open orders and the fills; fails with the first fetch error.
  net::Status Start();
  // After Start, looks back over `catchUp.window` and prints a line per buy fill found; unless
  // `catchUp.test`, answers those that no sell answers yet. Fails when the history cannot be read.
  net::Status LookBack(const CatchUp& catchUp);
  // One pass. Its errors are reported and never end the loop.
  void Pass();
  // Writes the sell orders still owed to the log; the loop is about to end.
  void Finish() const;

  std::size_t OwedSells() const { return sells_.Owed(); }
  // How many fills and buy orders the loop remembers.
  std::size_t RememberedFills() const { return seen_.size(); }
  std::size_t RememberedBuyOrders() const { return sells_.RememberedBuys(); }
  // How many of the loop's own orders it remembers.
  std::size_t RememberedOwnOrders() const { return sells_.RememberedClaims(); }

 private:
  // The exchange's part as the engine's desk: placing, precision and base currency.
  class Desk final : public SellDesk {
   public:
    explicit Desk(PollPart& part) : part_(part) {}
    net::Result<PlacedSell> PlaceSell(const SellOrder& sell) override;
    int Precision(const std::string& market) override { return part_.Precision(market); }
    Currency BaseCurrency(const std::string& market) override { return part_.BaseCurrency(market); }
    SellMinimum Minimum(const std::string& market) override { return part_.Minimum(market); }

   private:
    PollPart& part_;
  };

  void Listen();
  void Sell();
  void FetchFailed(const net::Error& error);
  void Answer(const std::vector<PolledFill>& fills);
  // Forgets the fills, and the buy orders, that the replies have left out for long enough.
  void Forget();
  // The identifiers of the open orders compared last.
  model::OwedSells::Standing Standing() const;

  PollPart& part_;
  net::Clock& clock_;
  const net::StopToken& stop_;
  PollReporter& report_;
  // The fetches' failures, told of as one outage.
  Outage outage_;
  bool passFailed_ = false;
  Desk desk_;
  double multiplier_;
  Markets hold_;
  model::OwedSells sells_;
  std::vector<PolledOrder> open_;  // advanced only by a pass that compared it in full
  // The fill keys seen and not forgotten yet, with when a successful fetch last listed each:
  // the pass's time and the count of successful fetches so far.
  std::map<std::string, BuyLedger::Shown> seen_;
  std::uint64_t fetches_ = 0;  // successful fetches of the fills
  model::OwedSells::Time passStart_{};
};

}  // namespace model
