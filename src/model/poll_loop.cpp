#include "model/poll_loop.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "pricing/pricing.h"

namespace model {

namespace {

// A fill's identity is forgotten once this long, and this many successful fetches of the fills,
// have gone by without it.
constexpr std::chrono::hours kForgetAfter{24};
constexpr std::uint64_t kForgetFetches = 100;

bool Listed(const std::vector<PolledOrder>& orders, const std::string& id) {
  return std::ranges::any_of(orders, [&](const PolledOrder& order) { return order.id == id; });
}

// What is sold of one buy order on a market on the hold list: a small fixed amount of the two
// large currencies; none (the whole amount is sold) for the others.
std::optional<pricing::Decimal> FixedQuantity(Currency base) {
  if (base == Currency::BTC) return pricing::Decimal(0.01);
  if (base == Currency::ETH) return pricing::Decimal(0.02);
  return std::nullopt;
}

// Which entry of the held orders a fill counts towards: its order, or the fill itself where the
// exchange names no order.
const std::string& HeldKey(const PolledFill& fill) {
  return fill.orderId.empty() ? fill.key : fill.orderId;
}

}  // namespace

PollLoop::PollLoop(PollPart& part, PollReporter& report, double multiplier, Markets hold,
                   net::Clock& clock, const net::StopToken& stop)
    : part_(part),
      clock_(clock),
      stop_(stop),
      report_(report),
      multiplier_(multiplier),
      hold_(std::move(hold)) {}

net::Status PollLoop::Start() {
  auto open = part_.FetchOpen();
  if (!open) return net::Fail(open.error());
  auto fills = part_.FetchFills();
  if (!fills) return net::Fail(fills.error());
  open_ = std::move(*open);
  passStart_ = clock_.Steady();
  const Sighting now{passStart_, ++fetches_};
  for (const PolledFill& fill : *fills) seen_.insert_or_assign(fill.key, now);
  return {};
}

void PollLoop::Pass() {
  passStart_ = clock_.Steady();
  Listen();
  Sell();
  part_.AfterPass(report_, clock_, stop_);
}

void PollLoop::Finish() const {
  pending_.LogOwed();
}

void PollLoop::Listen() {
  auto fresh = part_.FetchOpen();
  if (!fresh) return report_.Error(fresh.error());
  std::vector<PolledOrder> gone;
  for (const PolledOrder& order : open_) {
    if (!Listed(*fresh, order.id)) gone.push_back(order);
  }
  // Without knowing which orders were executed nothing is reported, and the kept snapshot stays,
  // so the next pass reports these changes instead of losing them.
  auto executed = part_.WereExecuted(gone);
  if (!executed) return report_.Error(executed.error());
  for (std::size_t i = 0; i < gone.size(); ++i) {
    if (i >= executed->size() || !(*executed)[i]) report_.Cancelled(gone[i]);
  }
  std::vector<PolledOrder> opened;
  for (const PolledOrder& order : *fresh) {
    if (!Listed(open_, order.id)) opened.push_back(order);
  }
  for (const PolledOrder& order : opened) report_.Opened(order);
  pending_.SeeOpened(opened);
  open_ = std::move(*fresh);
}

void PollLoop::Sell() {
  auto fetched = part_.FetchFills();
  if (!fetched) return report_.Error(fetched.error());
  // Fills are told apart by their own identity, not their order's, so an order executed in parts
  // over several passes has each part sold once. A key is kept while the replies list its fill
  // and long after, so a reply that leaves out a fill for a while cannot make it new again.
  const Sighting now{passStart_, ++fetches_};
  std::vector<PolledFill> fresh;
  for (PolledFill& fill : *fetched) {
    if (const auto held = held_.find(HeldKey(fill)); held != held_.end()) held->second.listed = now;
    if (seen_.insert_or_assign(fill.key, now).second) fresh.push_back(std::move(fill));
  }
  pending_.SeeFills(fresh);
  for (const PolledFill& fill : fresh) report_.Filled(fill, part_.FillNoticeNeedsSide());
  pending_.Retry(part_, report_, open_, passStart_);
  Answer(fresh);
  Forget();
}

void PollLoop::Forget() {
  const auto stale = [&](const Sighting& last) {
    return passStart_ - last.at >= kForgetAfter && fetches_ - last.fetch >= kForgetFetches;
  };
  std::erase_if(seen_, [&](const auto& entry) { return stale(entry.second); });
  // An order still open may fill again: what was sold of it must stay known.
  std::erase_if(held_, [&](const auto& entry) {
    return stale(entry.second.listed) && !Listed(open_, entry.first);
  });
}

void PollLoop::Answer(const std::vector<PolledFill>& fills) {
  std::vector<bool> merged(fills.size(), false);
  for (std::size_t i = 0; i < fills.size(); ++i) {
    const PolledFill& fill = fills[i];
    if (merged[i] || fill.side != OrderSide::Buy) continue;
    // Amounts are summed as the decimals the exchange wrote, so 0.1 and 0.2 sell 0.3.
    pricing::Decimal quantity = Quantity(fill);
    for (std::size_t j = i + 1; j < fills.size() && part_.MergesFillsAtOnePrice(); ++j) {
      const PolledFill& later = fills[j];
      if (!merged[j] && later.side == fill.side && later.market == fill.market &&
          later.price == fill.price) {
        quantity += Quantity(later);
        merged[j] = true;
      }
    }
    // A held order whose fixed quantity is sold already gets nothing more.
    if (!quantity.IsPositive()) continue;
    const double price = pricing::Multiply(fill.price, multiplier_, part_.Precision(fill.market));
    pending_.Place(part_, report_, fill.market, quantity.ToDouble(), price, open_, passStart_);
  }
}

pricing::Decimal PollLoop::Quantity(const PolledFill& fill) {
  const pricing::Decimal amount(fill.amount);
  if (!hold_.HasMarket(fill.market)) return amount;
  const auto fixed = FixedQuantity(part_.BaseCurrency(fill.market));
  if (!fixed) return amount;
  // The fixed quantity belongs to the buy order, however many parts it is filled in: all its
  // sells add up to the smaller of the fixed quantity and what has filled so far.
  Held& held = held_[HeldKey(fill)];
  held.listed = {passStart_, fetches_};
  held.filled += amount;
  const pricing::Decimal cap = held.filled < *fixed ? held.filled : *fixed;
  const pricing::Decimal share = cap - held.sold;
  if (!share.IsPositive()) return {};
  held.sold += share;
  return share;
}

}  // namespace model
