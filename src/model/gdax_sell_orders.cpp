#include "model/gdax_sell_orders.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "pricing/pricing.h"

namespace model {
namespace {

constexpr std::chrono::milliseconds kLongestRetryWait = std::chrono::hours(1);
// GDAX stamps orders with its own clock; an order sent at our time T may carry a slightly
// earlier time when the clocks differ.
constexpr std::chrono::minutes kClockSlack{5};
// How much older than the earliest that could still be met an answered buy or an accounted sell
// must be before it is forgotten: for messages that come out of order and clocks that differ.
constexpr std::chrono::hours kForgetMargin{1};

// The fixed part of a filled order that a held market sells: 0.01 BTC or 0.02 ETH; other
// currencies sell all.
double HeldSize(Currency base, double size) {
  if (base == Currency::BTC) return 0.01;
  if (base == Currency::ETH) return 0.02;
  return size;
}

}  // namespace

GdaxSellOrders::GdaxSellOrders(GdaxSellRest& rest, GdaxSellReport& report, net::Clock& clock,
                               double multiplier, Markets hold,
                               std::chrono::milliseconds retryPeriod)
    : rest_(rest),
      report_(report),
      clock_(clock),
      multiplier_(multiplier),
      hold_(std::move(hold)),
      retryPeriod_(std::max(retryPeriod, std::chrono::milliseconds(0))) {}

void GdaxSellOrders::AnswerFill(const gdax::GdaxMessage& fill) {
  if (answered_.contains(fill.OrderId)) return;
  for (const Lookup& pending : lookups_) {
    if (pending.orderId == fill.OrderId) return;
  }
  // A done message without a time is taken to be of now.
  const auto filled = fill.Time.IsZero() ? clock_.Now() : fill.Time.Time;
  Lookup lookup{fill.OrderId, fill.ProductId, fill.Price, filled, {}, retryPeriod_};
  if (!LookUpAndAnswer(lookup)) LookUpLater(std::move(lookup));
}

bool GdaxSellOrders::LookUpAndAnswer(const Lookup& lookup) {
  auto bought = rest_.FetchOrder(lookup.orderId);
  if (!bought) {
    // Without the order its size is unknown; a sell of a guessed size could sell what the user
    // keeps, so nothing is placed until a later lookup succeeds.
    report_.Error(bought.error());
    return false;
  }
  if (lookup.price) {
    Answer(lookup.orderId, *bought, lookup.product, *lookup.price, lookup.filled);
    return true;
  }
  // Found over REST: only a buy that is done and filled is answered.
  if (bought->Side != "buy" || bought->Status != "done" || bought->DoneReason != "filled") {
    return true;
  }
  report_.Log("GDAX buy order " + bought->Id + " of " + bought->ProductId +
              " was filled while the feed was down");
  Answer(lookup.orderId, *bought, bought->ProductId, bought->Price, lookup.filled);
  return true;
}

void GdaxSellOrders::LookUpLater(Lookup lookup) {
  lookup.due = clock_.Now() + lookup.wait;
  lookup.wait = std::min(lookup.wait * 2,
                         std::chrono::duration_cast<std::chrono::milliseconds>(kLongestRetryWait));
  lookups_.push_back(std::move(lookup));
}

void GdaxSellOrders::CatchUp(net::Clock::TimePoint since) {
  catchUpSince_ = catchUpSince_ ? std::min(*catchUpSince_, since) : since;
  catchUpDue_ = clock_.Now();
  (void)TryCatchUp();
}

bool GdaxSellOrders::TryCatchUp() {
  if (!catchUpSince_) return true;
  auto fills = rest_.BuyFillsSince(*catchUpSince_);
  if (!fills) {
    report_.Error(fills.error());
    catchUpDue_ = clock_.Now() + retryPeriod_;
    return false;
  }
  catchUpSince_.reset();
  // An order filled in parts has a fill for each; one look at the order tells whether it is
  // done, and its last fill says how long it must be remembered once answered.
  std::map<std::string, net::Clock::TimePoint> lastFill;
  for (const gdax::GdaxFill& fill : *fills) {
    const auto at = fill.CreatedAt.IsZero() ? clock_.Now() : fill.CreatedAt.Time;
    auto [entry, added] = lastFill.try_emplace(fill.OrderId, at);
    if (!added) entry->second = std::max(entry->second, at);
  }
  // The oldest fills come first, so the buys are answered in the order they were made.
  std::set<std::string> looked;
  for (auto fill = fills->rbegin(); fill != fills->rend(); ++fill) {
    if (answered_.contains(fill->OrderId) || !looked.insert(fill->OrderId).second) continue;
    bool pending = false;
    for (const Lookup& lookup : lookups_) pending = pending || lookup.orderId == fill->OrderId;
    if (pending) continue;
    Lookup lookup{fill->OrderId, fill->ProductId, std::nullopt, lastFill[fill->OrderId], {},
                  retryPeriod_};
    if (!LookUpAndAnswer(lookup)) LookUpLater(std::move(lookup));
  }
  return true;
}

void GdaxSellOrders::Answer(const std::string& id, const gdax::GdaxOrder& bought,
                            const std::string& product, double price,
                            net::Clock::TimePoint filled) {
  if (!answered_.try_emplace(id, filled).second) return;
  Debt debt;
  debt.order.Type = "limit";
  debt.order.Side = "sell";
  debt.order.ProductId = product;
  debt.order.Size = bought.Size;
  if (hold_.HasMarket(product)) {
    debt.order.Size = HeldSize(rest_.BaseCurrency(product), bought.Size);
  }
  debt.order.Price = pricing::Multiply(price, multiplier_, rest_.Precision(product));
  debt.wait = retryPeriod_;
  auto json = gdax::EncodeOrder(debt.order);
  if (json) report_.NewSell(*json);
  const bool placed = Attempt(debt);
  // The notice follows the request, so that it does not delay the order.
  if (json) report_.NewSellNotice(*json);
  if (!placed) owed_.push_back(std::move(debt));
}

bool GdaxSellOrders::Attempt(Debt& debt) {
  debt.attempted = clock_.Now();
  auto placed = rest_.PostOrder(debt.order);
  if (placed) {
    accounted_.insert_or_assign(
        placed->Id, placed->CreatedAt.IsZero() ? debt.attempted : placed->CreatedAt.Time);
    return true;
  }
  report_.Error(placed.error());
  debt.refused = placed.error().refused;
  debt.due = debt.attempted + debt.wait;
  debt.wait = std::min(debt.wait * 2,
                       std::chrono::duration_cast<std::chrono::milliseconds>(kLongestRetryWait));
  return false;
}

net::Result<bool> GdaxSellOrders::FoundOnExchange(const Debt& debt) {
  auto sells = rest_.SellsSince(debt.order.ProductId, debt.attempted - kClockSlack);
  if (!sells) return net::Fail(sells.error());
  for (const gdax::GdaxOrder& sell : *sells) {
    if (sell.Side == "sell" && sell.ProductId == debt.order.ProductId &&
        sell.Price == debt.order.Price && sell.Size == debt.order.Size &&
        sell.CreatedAt.Time >= debt.attempted - kClockSlack && !accounted_.contains(sell.Id)) {
      accounted_.emplace(sell.Id, sell.CreatedAt.Time);
      report_.Log("GDAX sell order " + sell.Id + " of " + sell.ProductId +
                  " stands after all; it is not placed again");
      return true;
    }
  }
  return false;
}

void GdaxSellOrders::RetryDue() {
  const net::Clock::TimePoint now = clock_.Now();
  if (catchUpSince_ && catchUpDue_ <= now) (void)TryCatchUp();
  for (std::size_t i = 0; i < lookups_.size();) {
    Lookup& lookup = lookups_[i];
    if (answered_.contains(lookup.orderId)) {
      lookups_.erase(lookups_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (lookup.due > now) {
      ++i;
    } else if (LookUpAndAnswer(lookup)) {
      lookups_.erase(lookups_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      lookup.due = now + lookup.wait;
      lookup.wait = std::min(lookup.wait * 2, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  kLongestRetryWait));
      ++i;
    }
  }
  for (auto debt = owed_.begin(); debt != owed_.end();) {
    if (debt->due > now) {
      ++debt;
      continue;
    }
    if (!debt->refused) {
      auto found = FoundOnExchange(*debt);
      if (!found) {
        report_.Error(found.error());
        debt->due = now + retryPeriod_;
        ++debt;
        continue;
      }
      if (*found) {
        debt = owed_.erase(debt);
        continue;
      }
    }
    if (Attempt(*debt)) {
      debt = owed_.erase(debt);
    } else {
      ++debt;
    }
  }
}

void GdaxSellOrders::Forget(net::Clock::TimePoint since) {
  // A look at the fills that failed is made again from its own start.
  if (catchUpSince_) since = std::min(since, *catchUpSince_);
  std::erase_if(answered_, [&](const auto& entry) { return entry.second < since - kForgetMargin; });
  // A later look for a sell that a failed attempt placed after all goes back to that attempt.
  net::Clock::TimePoint earliest = clock_.Now();
  for (const Debt& debt : owed_) earliest = std::min(earliest, debt.attempted);
  const auto before = earliest - kClockSlack - kForgetMargin;
  std::erase_if(accounted_, [&](const auto& entry) { return entry.second < before; });
}

void GdaxSellOrders::LogOwed() const {
  for (const Lookup& lookup : lookups_) {
    report_.Log("GDAX filled buy order " + lookup.orderId + " of " + lookup.product +
                " not answered: the order could not be read");
  }
  for (const Debt& debt : owed_) {
    auto json = gdax::EncodeOrder(debt.order);
    report_.Log("GDAX sell order still owed, not placed: " + json.value_or(debt.order.ProductId));
  }
}

}  // namespace model
