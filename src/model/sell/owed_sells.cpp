#include "model/sell/owed_sells.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "net/json_writer.h"
#include "pricing/decimal.h"
#include "pricing/pricing.h"

namespace model {

namespace {

// Exchanges keep amounts to 8 decimals, which may round the sent quantity up by half a unit.
constexpr double kAmountSlack = 1e-8;
// The exchange stamps orders with its own clock; an order sent at our time T may carry a
// slightly earlier time when the clocks differ.
constexpr std::chrono::minutes kClockSlack{5};
// The later of two times at which a source showed an order.
BuyLedger::Shown Later(BuyLedger::Shown a, BuyLedger::Shown b) {
  return {std::max(a.at, b.at), std::max(a.looks, b.looks)};
}
// How much older than the earliest attempt that a look could still concern a claimed order must
// be before it is forgotten: for clocks that differ.
constexpr std::chrono::hours kForgetMargin{1};
// Exchanges compare an order's value with their minimum after their own rounding.
constexpr double kValueSlack = 1e-9;

}  // namespace

OwedSells::OwedSells(SellDesk& desk, SellReport& report, net::Clock& clock, double multiplier,
                     Markets hold, RetryPauses pauses)
    : desk_(desk),
      report_(report),
      clock_(clock),
      multiplier_(multiplier),
      pauses_(pauses),
      ledger_(std::move(hold)) {}

void OwedSells::Answer(const std::vector<BuyFill>& fills, bool merge, Time now,
                       const Standing& standing) {
  const auto share = [&](const BuyFill& fill) {
    return ledger_.Fill(fill.order, fill.market, fill.amount, fill.kind, fill.shown,
                        [&] { return desk_.BaseCurrency(fill.market); });
  };
  std::vector<bool> merged(fills.size(), false);
  for (std::size_t i = 0; i < fills.size(); ++i) {
    if (merged[i]) continue;
    const BuyFill& fill = fills[i];
    pricing::Decimal quantity = share(fill);
    for (std::size_t j = i + 1; j < fills.size() && merge; ++j) {
      const BuyFill& later = fills[j];
      if (!merged[j] && later.market == fill.market && later.price == fill.price) {
        quantity += share(later);
        merged[j] = true;
      }
    }
    // A buy order whose share is sold already gets nothing more.
    if (!quantity.IsPositive()) continue;
    const double price =
        pricing::Multiply(fill.price, multiplier_, desk_.Precision(fill.market));
    Owe(SellOrder{fill.market, quantity.ToDouble(), price}, now, standing);
  }
}

bool OwedSells::BelowMinimum(const SellOrder& sell) {
  const SellMinimum minimum = desk_.Minimum(sell.market);
  return sell.quantity + kAmountSlack < minimum.amount ||
         sell.quantity * sell.price < minimum.value * (1 - kValueSlack);
}

bool OwedSells::Foldable(const Debt& debt, const SellOrder& sell) {
  return (debt.refused || debt.held) && debt.sell.market == sell.market &&
         debt.sell.price == sell.price;
}

void OwedSells::Absorb(Debt& into, const Debt& other) {
  into.sell.quantity =
      (pricing::Decimal(into.sell.quantity) + pricing::Decimal(other.sell.quantity)).ToDouble();
  into.failures = std::max(into.failures, other.failures);
  // The user hears of the folded order no more often than of any of its parts.
  into.refusalNotice.Join(other.refusalNotice);
}

void OwedSells::Fold(Debt& into) {
  for (const Debt& debt : owed_) {
    if (Foldable(debt, into.sell)) Absorb(into, debt);
  }
  std::erase_if(owed_, [&](const Debt& debt) { return Foldable(debt, into.sell); });
}

void OwedSells::Owe(SellOrder sell, Time now, const Standing& standing) {
  Debt debt;
  debt.sell = std::move(sell);
  const bool waiting = std::ranges::any_of(
      owed_, [&](const Debt& owed) { return owed.held && Foldable(owed, debt.sell); });
  if (waiting) Fold(debt);
  if (BelowMinimum(debt.sell)) {
    // Told once per market and price: what joins it later is only logged.
    const std::string text = "sell " + debt.sell.market + " " +
                             net::json::FormatNumber(debt.sell.quantity) + " at " +
                             net::json::FormatNumber(debt.sell.price) +
                             ": below the exchange's minimum order; kept until buys filled at "
                             "this price owe enough to sell together";
    if (waiting) {
      report_.LogError(net::Error{text});
    } else {
      report_.Error(net::Error{text});
    }
    debt.held = true;
    owed_.push_back(std::move(debt));
    return;
  }
  Place(std::move(debt.sell), now, standing);
}

void OwedSells::Place(SellOrder sell, Time now, const Standing& standing) {
  report_.NewSell(sell);
  Debt debt;
  debt.sell = sell;
  Attempt(std::move(debt), now, standing);
  // After the request, so that telling of it does not delay the order.
  report_.NewSellSent(sell);
}

void OwedSells::Attempt(Debt debt, Time now, const Standing& standing) {
  // Only a look on request compares the exchange's times with the attempt's.
  if (desk_.LooksOnRequest()) debt.triedAt = clock_.Now();
  auto placed = desk_.PlaceSell(debt.sell);
  if (placed) {
    // Seen later, the loop's own order is no sign of an earlier lost attempt.
    claimed_.insert_or_assign(placed->id,
                              ClaimedOrder{placed->made ? placed->made : debt.triedAt, {}});
    return;
  }
  if (placed.error().refused) {
    Refused(debt, placed.error(), now);
  } else {
    report_.Error(placed.error());
    debt.refused = false;
    debt.standingBefore = standing;
    debt.openCompared = debt.executedCompared = false;
    // Each look on request is a request too: an exchange that does not answer is asked at
    // growing intervals, not at every turn of the loop.
    if (desk_.LooksOnRequest()) debt.due = now + pauses_.After(++debt.failures);
  }
  owed_.push_back(std::move(debt));
}

void OwedSells::Refused(Debt& debt, const net::Error& error, Time now) {
  debt.refused = true;
  debt.due = now + pauses_.After(++debt.failures);
  if (debt.refusalNotice.Tell(now)) {
    report_.Error(error);
  } else {
    report_.LogError(error);
  }
}

bool OwedSells::Fits(const Debt& debt, const SeenSell& seen) const {
  const SellOrder& owed = debt.sell;
  if (seen.market != owed.market) return false;
  // A sell is executed at its limit price or better; listed or open it shows its limit price.
  if (seen.how == SeenSell::How::Executed ? seen.price < owed.price : seen.price != owed.price) {
    return false;
  }
  // Listed with its whole size it shows what was sent; open or executed a part of that.
  if (seen.how == SeenSell::How::Listed ? seen.amount != owed.quantity
                                        : seen.amount > owed.quantity + kAmountSlack) {
    return false;
  }
  if (seen.made && debt.triedAt && *seen.made < *debt.triedAt - kClockSlack) return false;
  return !debt.standingBefore.contains(seen.id) && !claimed_.contains(seen.id);
}

std::vector<bool> OwedSells::Match(const std::vector<const Debt*>& debts,
                                   const std::vector<SeenSell>& seen) {
  // A limit sell is executed at its price or better, so one execution may fit several debts. The
  // debts are matched from the highest price down, each to the lowest-priced sighting that fits
  // it: an execution at a high price is left for the debt that only it can answer. Matched in
  // the order the exchange lists them instead, a debt at a low price could take the execution of
  // the sell placed for one at a higher price, and that debt would be placed a second time.
  std::vector<std::size_t> byPrice;
  for (std::size_t i = 0; i < debts.size(); ++i) byPrice.push_back(i);
  std::ranges::stable_sort(byPrice, std::greater<>{},
                           [&](std::size_t i) { return debts[i]->sell.price; });
  std::vector<bool> settled(debts.size(), false);
  for (const std::size_t i : byPrice) {
    const SeenSell* best = nullptr;
    for (const SeenSell& sighting : seen) {
      if (Fits(*debts[i], sighting) && (best == nullptr || sighting.price < best->price)) {
        best = &sighting;
      }
    }
    if (best == nullptr) continue;
    claimed_.insert_or_assign(best->id, ClaimedOrder{best->made, {}});
    report_.FoundStanding(debts[i]->sell, best->id);
    settled[i] = true;
  }
  return settled;
}

void OwedSells::Compared(const std::vector<SeenSell>& seen, bool open,
                         const std::function<bool(const std::string&)>& covered) {
  std::vector<const Debt*> candidates;
  for (Debt& debt : owed_) {
    if (open) {
      debt.openCompared = true;
    } else if (!covered || covered(debt.sell.market)) {
      debt.executedCompared = true;
    }
    // A refused or held order is not on the exchange; whatever matches it is some other order.
    if (!debt.refused && !debt.held) candidates.push_back(&debt);
  }
  const std::vector<bool> settled = Match(candidates, seen);
  std::set<const Debt*> gone;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (settled[i]) gone.insert(candidates[i]);
  }
  std::vector<Debt> waiting;
  for (Debt& debt : owed_) {
    if (!gone.contains(&debt)) waiting.push_back(std::move(debt));
  }
  owed_ = std::move(waiting);
}

void OwedSells::SeeOpened(const std::vector<SeenSell>& opened) {
  Compared(opened, true);
}

void OwedSells::SeeExecuted(const std::vector<SeenSell>& executed,
                            const std::function<bool(const std::string&)>& covered) {
  Compared(executed, false, covered);
}

net::Result<bool> OwedSells::LookFor(const Debt& debt) {
  const net::Clock::TimePoint since = debt.triedAt.value_or(clock_.Now()) - kClockSlack;
  auto sells = desk_.SellsSince(debt.sell.market, since);
  if (!sells) return net::Fail(sells.error());
  return Match({&debt}, *sells)[0];
}

void OwedSells::Retry(Time now, const Standing& standing) {
  std::vector<Debt> due;
  std::vector<Debt> waiting;
  for (Debt& debt : owed_) {
    // Held orders wait for more at their price, not for time.
    if (debt.held) {
      waiting.push_back(std::move(debt));
      continue;
    }
    // A loop that shows the engine what it sees has looked once both compares were made.
    const bool ready = debt.refused || desk_.LooksOnRequest()
                           ? debt.due <= now
                           : debt.openCompared && debt.executedCompared;
    (ready ? due : waiting).push_back(std::move(debt));
  }
  owed_ = std::move(waiting);
  // Refused orders at one market and price that are due together are tried as one.
  std::vector<Debt> tries;
  for (Debt& debt : due) {
    const auto same = std::ranges::find_if(tries, [&](const Debt& earlier) {
      return debt.refused && Foldable(earlier, debt.sell);
    });
    if (same == tries.end()) {
      tries.push_back(std::move(debt));
    } else {
      Absorb(*same, debt);
    }
  }
  for (Debt& debt : tries) {
    if (!debt.refused && desk_.LooksOnRequest()) {
      auto found = LookFor(debt);
      if (!found) {
        report_.Error(found.error());
        debt.due = now + pauses_.first;
        owed_.push_back(std::move(debt));
        continue;
      }
      if (*found) continue;
    }
    if (debt.refused) {
      // What else is owed at this price and is not on the exchange goes in the same order.
      Fold(debt);
      if (BelowMinimum(debt.sell)) {
        debt.held = true;
        owed_.push_back(std::move(debt));
        continue;
      }
    }
    Attempt(std::move(debt), now, standing);
  }
}

void OwedSells::Shown(const std::string& order, BuyLedger::Shown shown) {
  ledger_.Show(order, shown);
  if (const auto claim = claimed_.find(order); claim != claimed_.end()) {
    claim->second.shown = Later(claim->second.shown.value_or(shown), shown);
  }
}

void OwedSells::Looked(BuyLedger::Shown shown, const Standing& open) {
  for (auto& [id, claim] : claimed_) {
    if (!claim.shown || open.contains(id)) claim.shown = Later(claim.shown.value_or(shown), shown);
  }
}

void OwedSells::Forget(BuyLedger::Shown horizon, const Standing& open) {
  ledger_.Forget(horizon, open);
  if (!desk_.LooksOnRequest()) {
    // A loop's look compares only what is new since the last, and an order the exchange no
    // longer shows, open or in the fills, does not come back: its claim can go, once it has been
    // left out as long as a fill must be before it is forgotten.
    std::erase_if(claimed_, [&](const auto& entry) {
      const std::optional<BuyLedger::Shown>& shown = entry.second.shown;
      return shown && shown->at <= horizon.at && shown->looks <= horizon.looks &&
             !open.contains(entry.first);
    });
    return;
  }
  // Only a look on request dates what it finds. A later look for an order that a failed attempt
  // placed after all goes back to that attempt.
  net::Clock::TimePoint earliest = clock_.Now();
  for (const Debt& debt : owed_) {
    if (debt.triedAt) earliest = std::min(earliest, *debt.triedAt);
  }
  const auto before = earliest - kClockSlack - kForgetMargin;
  std::erase_if(claimed_, [&](const auto& entry) {
    return entry.second.made && *entry.second.made < before;
  });
}

void OwedSells::Claim(const std::string& id) {
  claimed_.try_emplace(id);
}

void OwedSells::LogOwed() const {
  for (const Debt& debt : owed_) report_.StillOwed(debt.sell);
}

}  // namespace model
