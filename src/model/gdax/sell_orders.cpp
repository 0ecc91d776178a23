#include "model/gdax/sell_orders.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace model {
namespace {

// How much older than the earliest time a look at the fills may start from an answered buy must
// be before it is forgotten: for messages that come out of order and clocks that differ.
constexpr std::chrono::hours kForgetMargin{1};

// GDAX's time of a fill, as its source shows it to the engine.
BuyLedger::Shown ShownAt(net::Clock::TimePoint filled) {
  return {filled.time_since_epoch(), 0};
}

// GDAX's refusal of a lookup of an order it does not know, which is also how it answers for a
// canceled order that never filled: such orders are not kept.
constexpr std::string_view kNotFound = "NotFound";

// What the done buy `bought` filled. A done message tells it as the size less what was left
// (`remaining`); the order's record, looked up just after, may still lag behind the message, so
// the larger of the two counts. One found over REST tells it by its "filled_size", or all of it
// when filled.
double FilledOf(const gdax::GdaxOrder& bought, bool fromFeed, double remaining) {
  if (fromFeed) return std::max({0.0, bought.FilledSize, bought.Size - remaining});
  if (bought.FilledSize > 0) return bought.FilledSize;
  return bought.DoneReason == "filled" ? bought.Size : 0;
}

}  // namespace

std::optional<double> GdaxBuyPrice(double told, const gdax::GdaxOrder& bought) {
  if (told > 0) return told;
  if (bought.Price > 0) return bought.Price;
  if (bought.ExecutedValue > 0 && bought.FilledSize > 0) {
    return bought.ExecutedValue / bought.FilledSize;
  }
  return std::nullopt;
}

GdaxSellOrders::GdaxSellOrders(GdaxSellRest& rest, GdaxSellReport& report, net::Clock& clock,
                               double multiplier, Markets hold,
                               std::chrono::milliseconds retryPeriod)
    : rest_(rest),
      report_(report),
      clock_(clock),
      pauses_{std::max(retryPeriod, std::chrono::milliseconds(0)),
              2 * std::max(retryPeriod, std::chrono::milliseconds(0))},
      sells_(rest, report, clock, multiplier, std::move(hold), pauses_) {}

bool GdaxSellOrders::Pending(const std::string& orderId) const {
  return std::ranges::any_of(lookups_,
                             [&](const Lookup& lookup) { return lookup.orderId == orderId; });
}

bool GdaxSellOrders::Answered(const std::string& orderId) const {
  return sells_.Answered(orderId) && !partlyAnswered_.contains(orderId);
}

void GdaxSellOrders::CaughtUp(const std::vector<CatchUpFinding>& findings,
                              const std::set<std::string>& openBuys) {
  for (const CatchUpFinding& finding : findings) {
    if (openBuys.contains(finding.buy.order)) partlyAnswered_.insert(finding.buy.order);
  }
  sells_.CaughtUp(findings, ShownAt(clock_.Now()), clock_.Steady(), {});
}

void GdaxSellOrders::AnswerDone(const gdax::GdaxMessage& done) {
  if (Answered(done.OrderId) || Pending(done.OrderId)) return;
  // A done message without a time is taken to be of now.
  const auto filled = done.Time.IsZero() ? clock_.Now() : done.Time.Time;
  Lookup lookup{done.OrderId,
                done.ProductId,
                true,
                done.Price,
                done.RemainingSize,
                gdax::NewGdaxMsgReason(done.Reason) == gdax::GdaxMsgReason::Canceled,
                filled,
                {},
                0,
                std::nullopt};
  if (!LookUpAndAnswer(lookup)) LookUpLater(std::move(lookup));
}

bool GdaxSellOrders::LookUpAndAnswer(Lookup& lookup) {
  auto bought = rest_.FetchOrder(lookup.orderId);
  if (!bought) {
    const bool unknown = bought.error().refused && bought.error().message == kNotFound;
    if (lookup.canceled && unknown) {
      Answer(lookup.orderId, lookup.product, 0, 0, lookup.filled);
      return true;
    }
    if (!unknown) {
      lookup.unknownSince.reset();
    } else if (!lookup.unknownSince) {
      lookup.unknownSince = clock_.Now();
    }
    // Without the order its size is unknown; a sell of a guessed size could sell what the user
    // keeps, so nothing is placed until a later lookup succeeds.
    report_.Error(bought.error());
    return false;
  }
  // Found over REST: only a buy that is done is answered; one still open may fill further, and
  // its done message will tell.
  if (!lookup.fromFeed && (bought->Side != "buy" || bought->Status != "done")) return true;
  const std::string& product = lookup.fromFeed ? lookup.product : bought->ProductId;
  const double amount = FilledOf(*bought, lookup.fromFeed, lookup.remaining);
  if (!lookup.fromFeed && amount > 0) {
    report_.Log("GDAX buy order " + bought->Id + " of " + product + " was " +
                (bought->DoneReason.empty() ? "done" : bought->DoneReason) +
                " while the feed was down");
  }
  const std::optional<double> price = GdaxBuyPrice(lookup.price, *bought);
  if (!price && amount > 0) {
    // Marked answered, so that it is told once and not again after the next look at the fills.
    report_.Error(net::Error{"GDAX buy order " + lookup.orderId + " of " + product +
                             " shows no price to sell at; it is not answered"});
    Answer(lookup.orderId, product, 0, 0, lookup.filled);
    return true;
  }
  Answer(lookup.orderId, product, price.value_or(0), amount, lookup.filled);
  return true;
}

void GdaxSellOrders::LookUpLater(Lookup lookup) {
  lookup.due = clock_.Now() + pauses_.After(++lookup.failures);
  lookups_.push_back(std::move(lookup));
}

void GdaxSellOrders::Answer(const std::string& id, const std::string& product, double price,
                            double amount, net::Clock::TimePoint filled) {
  // GDAX tells of a buy when it is done, with all it filled; told again (by the feed and over
  // REST), the engine finds nothing more to sell for it.
  const OwedSells::BuyFill fill{
      id, product, price, amount, BuyLedger::Amount::Total, ShownAt(filled)};
  sells_.Answer({fill}, false, clock_.Steady(), {});
  partlyAnswered_.erase(id);
}

void GdaxSellOrders::CatchUp(net::Clock::TimePoint since,
                             const std::vector<std::string>& products) {
  if (!read_) read_ = FillRead{since, {}, {}, {}};
  read_->since = std::min(read_->since, since);
  // A product read already is read again: fills may have come since.
  for (const std::string& product : products) {
    if (std::ranges::find(read_->products, product) == read_->products.end()) {
      read_->products.push_back(product);
    }
  }
  catchUpDue_ = clock_.Now();
  (void)TryCatchUp();
}

bool GdaxSellOrders::TryCatchUp() {
  while (read_ && !read_->products.empty()) {
    auto page = rest_.FillsOf(read_->products.front(), read_->after);
    if (!page) {
      report_.Error(page.error());
      if (page.error().refused) {
        // GDAX will not list this product's fills (delisted, unknown): the others are read on.
        read_->products.erase(read_->products.begin());
        read_->after.clear();
        continue;
      }
      catchUpDue_ = clock_.Now() + pauses_.first;
      return false;
    }
    AnswerPage(page->fills, read_->since);
    // Newest first: after a fill older than `since` the rest is older still.
    const bool reachedSince =
        page->fills.empty() || page->fills.back().CreatedAt.Time < read_->since;
    if (page->more && !reachedSince) {
      read_->after = page->after;
    } else {
      read_->products.erase(read_->products.begin());
      read_->after.clear();
    }
  }
  read_.reset();
  return true;
}

void GdaxSellOrders::AnswerPage(const std::vector<gdax::GdaxFill>& fills,
                                net::Clock::TimePoint since) {
  // An order filled in parts has a fill for each; one look at the order tells whether it is
  // done, and its newest fill (the first listed) says how long it must be remembered once
  // answered.
  std::map<std::string, net::Clock::TimePoint> lastFill;
  for (const gdax::GdaxFill& fill : fills) {
    const auto at = fill.CreatedAt.IsZero() ? clock_.Now() : fill.CreatedAt.Time;
    auto [entry, added] = lastFill.try_emplace(fill.OrderId, at);
    if (!added) entry->second = std::max(entry->second, at);
  }
  // The oldest fills come first, so the buys are answered in the order they were made.
  for (auto fill = fills.rbegin(); fill != fills.rend(); ++fill) {
    if (fill->Side != "buy" || fill->CreatedAt.Time < since) continue;
    if (Answered(fill->OrderId) || Pending(fill->OrderId)) continue;
    if (!read_->looked.insert(fill->OrderId).second) continue;
    Lookup lookup{fill->OrderId, fill->ProductId,         false, 0, 0,
                  false,         lastFill[fill->OrderId], {},    0, std::nullopt};
    if (!LookUpAndAnswer(lookup)) LookUpLater(std::move(lookup));
  }
}

void GdaxSellOrders::RetryDue() {
  const net::Clock::TimePoint now = clock_.Now();
  if (read_ && catchUpDue_ <= now) (void)TryCatchUp();
  for (std::size_t i = 0; i < lookups_.size();) {
    Lookup& lookup = lookups_[i];
    if (Answered(lookup.orderId)) {
      lookups_.erase(lookups_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (lookup.due > now) {
      ++i;
    } else if (LookUpAndAnswer(lookup)) {
      lookups_.erase(lookups_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (lookup.unknownSince && now - *lookup.unknownSince >= kForgetMargin) {
      report_.Log("GDAX filled buy order " + lookup.orderId + " of " + lookup.product +
                  " not answered: GDAX has not known the order for an hour; it is given up");
      lookups_.erase(lookups_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      lookup.due = now + pauses_.After(++lookup.failures);
      ++i;
    }
  }
  sells_.Retry(clock_.Steady(), {});
}

void GdaxSellOrders::Forget(net::Clock::TimePoint since) {
  // A look at the fills still to finish reads back to its own start.
  if (read_) since = std::min(since, read_->since);
  // Strictly older than the margin allows: one tick before it.
  const BuyLedger::Shown horizon{
      (since - kForgetMargin).time_since_epoch() - net::Clock::TimePoint::duration(1),
      std::numeric_limits<std::uint64_t>::max()};
  // What the look back sold of a buy still open must be known when its done message comes.
  sells_.Forget(horizon, partlyAnswered_);
}

void GdaxSellOrders::LogOwed() const {
  for (const Lookup& lookup : lookups_) {
    report_.Log("GDAX filled buy order " + lookup.orderId + " of " + lookup.product +
                " not answered: the order could not be read");
  }
  sells_.LogOwed();
}

}  // namespace model
