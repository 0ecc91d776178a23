#include "model/sell/poll_loop.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace model {

namespace {

// A fill's identity is forgotten once this long, and this many successful fetches of the fills,
// have gone by without it.
constexpr std::chrono::hours kForgetAfter{24};
constexpr std::uint64_t kForgetFetches = 100;

bool Listed(const std::vector<PolledOrder>& orders, const std::string& id) {
  return std::ranges::any_of(orders, [&](const PolledOrder& order) { return order.id == id; });
}

// Which buy order a fill counts towards: its order, or the fill itself where the exchange names
// no order.
const std::string& BuyKey(const PolledFill& fill) {
  return fill.orderId.empty() ? fill.key : fill.orderId;
}

}  // namespace

net::Result<PlacedSell> PollLoop::Desk::PlaceSell(const SellOrder& sell) {
  auto placed = part_.PlaceSell(sell.market, sell.quantity, sell.price);
  if (!placed) return net::Fail(std::move(placed.error()));
  return PlacedSell{std::move(*placed), std::nullopt};
}

PollLoop::PollLoop(PollPart& part, PollReporter& report, double multiplier, Markets hold,
                   net::Clock& clock, const net::StopToken& stop)
    : part_(part),
      clock_(clock),
      stop_(stop),
      report_(report),
      outage_(std::string(part.DisplayName()), report),
      desk_(part),
      sells_(desk_, report, clock, multiplier, std::move(hold), kPollRefusalPauses) {}

net::Status PollLoop::Start() {
  auto open = part_.FetchOpen();
  if (!open) return net::Fail(open.error());
  auto fills = part_.FetchFills();
  if (!fills) return net::Fail(fills.error());
  open_ = std::move(*open);
  passStart_ = clock_.Steady();
  const BuyLedger::Shown now{passStart_.time_since_epoch(), ++fetches_};
  for (const PolledFill& fill : *fills) seen_.insert_or_assign(fill.key, now);
  return {};
}

void PollLoop::Pass() {
  passStart_ = clock_.Steady();
  passFailed_ = false;
  Listen();
  Sell();
  // Only a pass whose every fetch succeeded ends an outage: one that fails on every pass but
  // answers some fetches would otherwise notify twice a pass.
  if (!passFailed_) outage_.Answered(passStart_);
  part_.AfterPass(report_, clock_, stop_, sells_);
}

void PollLoop::FetchFailed(const net::Error& error) {
  passFailed_ = true;
  outage_.Failed(error, passStart_);
}

void PollLoop::Finish() const {
  sells_.LogOwed();
}

OwedSells::Standing PollLoop::Standing() const {
  model::OwedSells::Standing ids;
  for (const PolledOrder& order : open_) ids.insert(order.id);
  return ids;
}

void PollLoop::Listen() {
  auto fresh = part_.FetchOpen();
  if (!fresh) return FetchFailed(fresh.error());
  std::vector<PolledOrder> gone;
  for (const PolledOrder& order : open_) {
    if (!Listed(*fresh, order.id)) gone.push_back(order);
  }
  // Without knowing which orders were executed nothing is reported, and the kept snapshot stays,
  // so the next pass reports these changes instead of losing them.
  auto executed = part_.WereExecuted(gone);
  if (!executed) return FetchFailed(executed.error());
  for (std::size_t i = 0; i < gone.size(); ++i) {
    if (i >= executed->size() || !(*executed)[i]) report_.Cancelled(gone[i]);
  }
  std::vector<SeenSell> opened;
  for (const PolledOrder& order : *fresh) {
    if (Listed(open_, order.id)) continue;
    report_.Opened(order);
    if (order.side == OrderSide::Sell) {
      opened.push_back(
          SeenSell{SeenSell::How::Open, order.id, order.market, order.amount, order.price, {}});
    }
  }
  sells_.SeeOpened(opened);
  open_ = std::move(*fresh);
}

void PollLoop::Sell() {
  auto fetched = part_.FetchFills();
  if (!fetched) return FetchFailed(fetched.error());
  if (auto failure = part_.TakeFetchFailure()) FetchFailed(*failure);
  // Fills are told apart by their own identity, not their order's, so an order executed in parts
  // over several passes has each part sold once. A key is kept while the replies list its fill
  // and long after, so a reply that leaves out a fill for a while cannot make it new again.
  const BuyLedger::Shown now{passStart_.time_since_epoch(), ++fetches_};
  std::vector<PolledFill> fresh;
  for (PolledFill& fill : *fetched) {
    sells_.Shown(BuyKey(fill), now);
    if (seen_.insert_or_assign(fill.key, now).second) fresh.push_back(std::move(fill));
  }
  // The loop's own orders are remembered while the exchange shows them, open or in the fills.
  sells_.Looked(now, Standing());
  std::vector<SeenSell> executed;
  for (const PolledFill& fill : fresh) {
    if (fill.side == OrderSide::Sell) {
      executed.push_back(SeenSell{SeenSell::How::Executed, fill.orderId, fill.market, fill.amount,
                                  fill.price, {}});
    }
  }
  sells_.SeeExecuted(executed,
                     [this](const std::string& market) { return part_.FillsCover(market); });
  for (const PolledFill& fill : fresh) report_.Filled(fill, part_.FillNoticeNeedsSide());
  const model::OwedSells::Standing standing = Standing();
  sells_.Retry(passStart_, standing);
  Answer(fresh);
  Forget();
}

void PollLoop::Answer(const std::vector<PolledFill>& fills) {
  const BuyLedger::Shown now{passStart_.time_since_epoch(), fetches_};
  std::vector<model::OwedSells::BuyFill> buys;
  for (const PolledFill& fill : fills) {
    if (fill.side != OrderSide::Buy) continue;
    buys.push_back(model::OwedSells::BuyFill{BuyKey(fill), fill.market, fill.price, fill.amount,
                                      BuyLedger::Amount::Part, now});
  }
  sells_.Answer(buys, part_.MergesFillsAtOnePrice(), passStart_, Standing());
}

void PollLoop::Forget() {
  const BuyLedger::Shown horizon{(passStart_ - kForgetAfter).time_since_epoch(),
                                 fetches_ >= kForgetFetches ? fetches_ - kForgetFetches : 0};
  std::erase_if(seen_, [&](const auto& entry) {
    return entry.second.at <= horizon.at && entry.second.looks <= horizon.looks;
  });
  // An order still open may fill again: what was sold of it must stay known.
  sells_.Forget(horizon, Standing());
}

}  // namespace model
