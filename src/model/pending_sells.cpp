#include "model/pending_sells.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "net/json_writer.h"
#include "net/log.h"

namespace model {

namespace {

// Exchanges keep amounts to 8 decimals, which may round the sent quantity up by half a unit.
constexpr double kAmountSlack = 1e-8;

// The pauses after the second and later refusals: two minutes, doubling up to an hour.
constexpr std::chrono::minutes kFirstPause{2};
constexpr std::chrono::hours kLongestPause{1};
// How often the user hears of a sell that is refused again and again.
constexpr std::chrono::hours kNoticeEvery{1};

bool FitsAmount(double amount, double quantity) {
  return amount <= quantity + kAmountSlack;
}

std::string Describe(const std::string& market, double quantity, double price) {
  return "sell " + market + " " + net::json::FormatNumber(quantity) + " at " +
         net::json::FormatNumber(price);
}

std::chrono::nanoseconds PauseAfter(int refusals) {
  std::chrono::nanoseconds pause = kFirstPause;
  for (int i = 2; i < refusals && pause < kLongestPause; ++i) pause *= 2;
  return std::min<std::chrono::nanoseconds>(pause, kLongestPause);
}

}  // namespace

void PendingSells::Place(PollPart& part, PollReporter& report, const std::string& market,
                         double quantity, double price, const std::vector<PolledOrder>& openNow,
                         Time now) {
  Owed owed;
  owed.market = market;
  owed.quantity = quantity;
  owed.price = price;
  Attempt(part, report, std::move(owed), openNow, now);
}

void PendingSells::Attempt(PollPart& part, PollReporter& report, Owed owed,
                           const std::vector<PolledOrder>& openNow, Time now) {
  auto placed = part.PlaceSell(owed.market, owed.quantity, owed.price);
  if (placed) {
    // Seen in a later snapshot, the loop's own order is no sign of an earlier lost attempt.
    claimed_.insert(*placed);
    return;
  }
  if (placed.error().refused) {
    Refused(report, owed, placed.error(), now);
  } else {
    report.Error(placed.error());
    owed.refused = false;
    owed.openBefore.clear();
    for (const PolledOrder& order : openNow) owed.openBefore.insert(order.id);
    owed.openCompared = owed.fillsCompared = false;
  }
  owed_.push_back(std::move(owed));
}

void PendingSells::Refused(PollReporter& report, Owed& owed, const net::Error& error, Time now) {
  owed.refused = true;
  ++owed.refusals;
  // The first retry comes at the next pass; the pauses start after the second refusal.
  owed.due = owed.refusals == 1 ? now : now + PauseAfter(owed.refusals);
  if (!owed.told || now - owed.toldAt >= kNoticeEvery) {
    report.Error(error);
    owed.told = true;
    owed.toldAt = now;
  } else {
    report.LogError(error);
  }
}

bool PendingSells::Settle(const Owed& owed, const std::string& orderId) {
  if (!claimed_.insert(orderId).second) return false;
  net::Log(Describe(owed.market, owed.quantity, owed.price) +
           ": found on the exchange, not placed again");
  return true;
}

void PendingSells::SeeOpened(const std::vector<PolledOrder>& opened) {
  std::erase_if(owed_, [&](Owed& owed) {
    owed.openCompared = true;
    // A refused order is not on the exchange; whatever matches it is some other order.
    if (owed.refused) return false;
    return std::ranges::any_of(opened, [&](const PolledOrder& order) {
      // An open sell keeps its exact limit price; its amount shrinks as it is executed.
      return order.side == OrderSide::Sell && order.market == owed.market &&
             order.price == owed.price && FitsAmount(order.amount, owed.quantity) &&
             !owed.openBefore.contains(order.id) && Settle(owed, order.id);
    });
  });
}

void PendingSells::SeeFills(const std::vector<PolledFill>& fills) {
  // A limit sell is executed at its price or better, so one fill may fit several debts. The debts
  // are matched from the highest price down, each to the lowest-priced fill that fits it: a fill
  // at a high price is left for the debt that only it can answer. Matched in the order the
  // exchange lists them instead, a debt at a low price could take the fill of the sell placed for
  // one at a higher price, and that debt would be placed a second time.
  std::vector<std::size_t> byPrice;
  for (std::size_t i = 0; i < owed_.size(); ++i) {
    owed_[i].fillsCompared = true;
    // A refused order is not on the exchange; whatever matches it is some other order.
    if (!owed_[i].refused) byPrice.push_back(i);
  }
  std::ranges::stable_sort(byPrice, std::greater<>{},
                           [&](std::size_t i) { return owed_[i].price; });
  std::vector<bool> settled(owed_.size(), false);
  for (const std::size_t i : byPrice) {
    const Owed& owed = owed_[i];
    const PolledFill* best = nullptr;
    for (const PolledFill& fill : fills) {
      const bool fits = fill.side == OrderSide::Sell && fill.market == owed.market &&
                        fill.price >= owed.price && FitsAmount(fill.amount, owed.quantity) &&
                        !owed.openBefore.contains(fill.orderId) && !claimed_.contains(fill.orderId);
      if (fits && (best == nullptr || fill.price < best->price)) best = &fill;
    }
    settled[i] = best != nullptr && Settle(owed, best->orderId);
  }
  std::vector<Owed> waiting;
  for (std::size_t i = 0; i < owed_.size(); ++i) {
    if (!settled[i]) waiting.push_back(std::move(owed_[i]));
  }
  owed_ = std::move(waiting);
}

void PendingSells::Retry(PollPart& part, PollReporter& report,
                         const std::vector<PolledOrder>& openNow, Time now) {
  std::vector<Owed> due;
  std::vector<Owed> waiting;
  for (Owed& owed : owed_) {
    const bool ready = owed.refused ? owed.due <= now : owed.openCompared && owed.fillsCompared;
    (ready ? due : waiting).push_back(std::move(owed));
  }
  owed_ = std::move(waiting);
  for (Owed& owed : due) Attempt(part, report, std::move(owed), openNow, now);
}

void PendingSells::LogOwed() const {
  for (const Owed& owed : owed_) {
    net::Log(Describe(owed.market, owed.quantity, owed.price) + ": not placed");
  }
}

}  // namespace model
