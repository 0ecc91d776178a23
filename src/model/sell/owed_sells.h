// The sell orders that a sell loop owes for the buys it saw filled, written once for every loop.
// A loop (a polling pass, or GDAX's feed with its look at the fills after a reconnection) feeds
// it the fills of buy orders; it answers each with a limit sell of what the buy order leaves
// unsold (BuyLedger, where the hold rule lives) at the buy price times the multiplier, rounded to
// the market's precision, and keeps each sell that could not be placed until it is.
//
// A request without an answer (no reply, a time limit, a 5xx, a reply cut off) may still have
// reached the exchange, so before trying again the engine looks at what appeared on the exchange
// since the attempt: a matching new sell order, open or executed, settles the debt without a
// second order. A loop that watches the user's orders from pass to pass shows the engine what
// appeared (SeeOpened, SeeExecuted), and a debt waits until both were compared since its attempt;
// for a loop that does not, the engine asks the exchange (SellDesk::SellsSince) once the debt's
// pause is over, so an exchange that does not answer is not asked ever more often. An order the
// loop placed itself, or one that settled a debt already, never settles another.
//
// A refusal (the exchange answered with an error) means the order was not placed: it is tried
// again after its pause (RetryPauses: a loop's first and second pauses, then doubling up to an
// hour), since balances settle and limits lift. The first refusal of a sell is notified, later
// ones at most once an hour; every one goes to the log.
//
// A small part of a buy may be less than the exchange takes in one order. Orders that are not on
// the exchange (refused, or held back) at one market and one price are folded into one: a sell
// below the market's known minimum (SellDesk::Minimum) is not sent but kept, told of once, and
// sold together with what later buys at that price owe once the sum reaches the minimum; refused
// sells at one market and price are tried again as one order, so that parts refused as too small
// one by one are sold together. An order whose outcome is unknown is never folded: it may stand.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/market.h"
#include "model/sell/buy_ledger.h"
#include "model/sell/own_orders.h"
#include "model/sell/retry_pauses.h"
#include "model/sell/sell_desk.h"
#include "model/sell/sell_order.h"
#include "model/sell/sell_report.h"
#include "net/clock.h"

namespace model {

class OwedSells final : public OwnOrders {
 public:
  using Time = net::Clock::SteadyPoint;
  // The identifiers of the user's open orders as the loop compared them last; none for a loop
  // that keeps no such list.
  using Standing = std::set<std::string>;

  // A fill of one buy order, from whichever source.
  struct BuyFill {
    std::string order;  // the buy order it counts towards
    std::string market;
    double price = 0;   // the buy's limit price, which the sell price is made from
    double amount = 0;  // as `kind` says
    BuyLedger::Amount kind = BuyLedger::Amount::Part;
    BuyLedger::Shown shown;  // when its source showed it
  };

  // `desk`, `report` and `clock` must outlive the engine; `clock` gives the exchange-side time
  // of each attempt where the desk looks on request.
  OwedSells(SellDesk& desk, SellReport& report, net::Clock& clock, double multiplier, Markets hold,
            RetryPauses pauses);

  // Answers `fills`, in order, each with a sell of its buy order's share; with `merge`, the fills
  // at one market and price share one sell order. A share of nothing gets no order. `now` is when
  // the loop's pass began, `standing` its open orders as compared last.
  void Answer(const std::vector<BuyFill>& fills, bool merge, Time now, const Standing& standing);
  // Whether buy order `order` was answered and is still remembered.
  bool Answered(const std::string& order) const { return ledger_.Knows(order); }
  // Notes that the fill source showed order `order` (a buy order, or a claimed one) at `shown`.
  void Shown(const std::string& order, BuyLedger::Shown shown);
  // Notes a look of the loop at `shown` that found the orders `open` open: the claimed orders
  // among them, and those claimed since the last look, count as shown then.
  void Looked(BuyLedger::Shown shown, const Standing& open);

  // Compares the sell orders that appeared in the open list since the last compare with the
  // orders owed.
  void SeeOpened(const std::vector<SeenSell>& opened);
  // Compares the executions of sell orders new since the last compare with the orders owed. Only
  // the debts of markets that `covered` names (every market when it is empty) count as looked
  // at: a history read a part at a time may not yet show an execution of another market.
  void SeeExecuted(const std::vector<SeenSell>& executed,
                   const std::function<bool(const std::string&)>& covered = {});
  // Tries again each owed order that is due: after a refusal once its pause is over; after an
  // unknown outcome once the look at the exchange since the attempt did not find it.
  void Retry(Time now, const Standing& standing);

  // Forgets the buy orders that their source last showed at or before `horizon`, except those in
  // `open`, and the claimed orders that no later look can take for an order of an owed sell's
  // attempt: where the desk looks on request, those made well before every attempt still owed;
  // for a loop that shows the engine what it sees, those last shown at or before `horizon` and
  // not in `open`, as its buy orders.
  void Forget(BuyLedger::Shown horizon, const Standing& open);
  // The claimed orders: those the engine placed or took as placed, and those claimed for the loop.
  void Claim(const std::string& id) override;
  bool Claimed(const std::string& id) const override { return claimed_.contains(id); }

  // Tells of each order still owed, for the user to place by hand after a stop.
  void LogOwed() const;

  std::size_t Owed() const { return owed_.size(); }
  // How many buy orders and how many claimed sell orders are remembered.
  std::size_t RememberedBuys() const { return ledger_.Size(); }
  std::size_t RememberedClaims() const { return claimed_.size(); }

 private:
  struct Debt {
    SellOrder sell;
    int failures = 0;  // refusals, and where the desk looks on request unknown outcomes too
    Time due{};
    bool refused = false;  // the last try was refused: the order does not stand
    bool held = false;     // below the market's minimum: never sent, waits for more
    // Unknown outcome of the last try: what to look for on the exchange.
    Standing standingBefore;                      // orders open then: not this one
    std::optional<net::Clock::TimePoint> triedAt;  // the exchange-side time of the try
    bool openCompared = false;                    // new open orders were compared since
    bool executedCompared = false;                // new executions were compared since
    RepeatNotice refusalNotice;                   // when the user was last told of a refusal
  };

  // Places `sell`, or keeps it with what waits below the minimum at its market and price.
  void Owe(SellOrder sell, Time now, const Standing& standing);
  void Place(SellOrder sell, Time now, const Standing& standing);
  bool BelowMinimum(const SellOrder& sell);
  // Whether `debt` is not on the exchange and owed at the market and price of `sell`.
  static bool Foldable(const Debt& debt, const SellOrder& sell);
  // Adds `other` to `into`, which takes the later of their notices and the more failures.
  static void Absorb(Debt& into, const Debt& other);
  // Moves into `into` the orders owed at its market and price that are not on the exchange.
  void Fold(Debt& into);
  void Attempt(Debt debt, Time now, const Standing& standing);
  void Refused(Debt& debt, const net::Error& error, Time now);
  // Claims, for each of `debts` that a sighting of `seen` fits, the sighting that settles it;
  // true for each debt settled.
  std::vector<bool> Match(const std::vector<const Debt*>& debts, const std::vector<SeenSell>& seen);
  bool Fits(const Debt& debt, const SeenSell& seen) const;
  // Asks the exchange whether the last try of `debt` placed it after all.
  net::Result<bool> LookFor(const Debt& debt);
  void Compared(const std::vector<SeenSell>& seen, bool open,
                const std::function<bool(const std::string&)>& covered = {});

  SellDesk& desk_;
  SellReport& report_;
  net::Clock& clock_;
  double multiplier_;
  RetryPauses pauses_;
  BuyLedger ledger_;
  std::vector<Debt> owed_;
  // Sell orders that cannot settle a debt: the loop's own, and those that settled one already.
  struct ClaimedOrder {
    std::optional<net::Clock::TimePoint> made;  // the exchange's time, where it gave one
    std::optional<BuyLedger::Shown> shown;      // when the loop last showed it; unset until then
  };
  std::map<std::string, ClaimedOrder> claimed_;
};

}  // namespace model
