#include "model/poll_loop.h"

#include <algorithm>
#include <utility>

#include "pricing/pricing.h"

namespace model {

namespace {

bool Listed(const std::vector<PolledOrder>& orders, const std::string& id) {
  return std::ranges::any_of(orders, [&](const PolledOrder& order) { return order.id == id; });
}

// The part of a filled amount that is sold on a market on the hold list: a small fixed amount of
// the two large currencies, never more than was bought.
double HeldQuantity(Currency base, double filled) {
  if (base == Currency::BTC) return std::min(0.01, filled);
  if (base == Currency::ETH) return std::min(0.02, filled);
  return filled;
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
  for (const PolledFill& fill : *fills) seen_.insert(fill.key);
  return {};
}

void PollLoop::Pass() {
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
  // over several passes has each part sold once. Keys are never forgotten: a reply that leaves
  // out a fill for a while cannot make it new again.
  std::vector<PolledFill> fresh;
  for (PolledFill& fill : *fetched) {
    if (seen_.insert(fill.key).second) fresh.push_back(std::move(fill));
  }
  pending_.SeeFills(fresh);
  for (const PolledFill& fill : fresh) report_.Filled(fill, part_.FillNoticeNeedsSide());
  pending_.Retry(part_, report_, open_);
  Answer(fresh);
}

void PollLoop::Answer(const std::vector<PolledFill>& fills) {
  std::vector<bool> merged(fills.size(), false);
  for (std::size_t i = 0; i < fills.size(); ++i) {
    const PolledFill& fill = fills[i];
    if (merged[i] || fill.side != OrderSide::Buy) continue;
    double filled = fill.amount;
    for (std::size_t j = i + 1; j < fills.size() && part_.MergesFillsAtOnePrice(); ++j) {
      const PolledFill& later = fills[j];
      if (!merged[j] && later.side == fill.side && later.market == fill.market &&
          later.price == fill.price) {
        filled += later.amount;
        merged[j] = true;
      }
    }
    const double price = pricing::Multiply(fill.price, multiplier_, part_.Precision(fill.market));
    pending_.Place(part_, report_, fill.market, Quantity(fill.market, filled), price, open_);
  }
}

double PollLoop::Quantity(const std::string& market, double filled) {
  if (!hold_.HasMarket(market)) return filled;
  return HeldQuantity(part_.BaseCurrency(market), filled);
}

}  // namespace model
