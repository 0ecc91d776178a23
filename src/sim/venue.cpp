#include "sim/venue.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/book_maker.h"

namespace sim {

namespace {

// A stable hash of a text (FNV-1a), so each exchange's market walks its own way for one seed.
std::uint64_t HashText(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// Whether `amount` is a whole number of 10^-decimals (up to the double's own rounding).
bool OnGrid(double amount, int decimals) {
  const double scaled = amount * std::pow(10.0, decimals);
  return std::abs(scaled - std::round(scaled)) <= std::max(1e-6, std::abs(scaled) * 1e-12);
}

// Less than half of the smallest step of `decimals`: what is left of an amount that is used up.
double Dust(int decimals) {
  return 0.5 * std::pow(10.0, -decimals);
}

double UsualAmount(const MarketTerms& terms) {
  return terms.minAmount > 0 ? terms.minAmount * 20 : 1;
}

}  // namespace

Venue::Venue(std::string exchange, std::vector<MarketTerms> markets,
             std::map<std::string, double> balances, VenueOptions options, Time now)
    : exchange_(std::move(exchange)), markets_(std::move(markets)), options_(options), now_(now) {
  for (const auto& [currency, amount] : balances) balances_[currency].available = amount;
  for (const auto& terms : markets_) {
    balances_.try_emplace(terms.base);
    balances_.try_emplace(terms.quote);
    walks_.emplace_back(terms.start, options_.seed ^ HashText(exchange_ + "/" + terms.Key()));
  }
}

const MarketTerms* Venue::FindMarket(const std::string& key) const {
  const std::size_t i = IndexOf(key);
  return i < markets_.size() ? &markets_[i] : nullptr;
}

std::size_t Venue::IndexOf(const std::string& key) const {
  const auto it = std::find_if(markets_.begin(), markets_.end(),
                               [&](const MarketTerms& terms) { return terms.Key() == key; });
  return static_cast<std::size_t>(it - markets_.begin());
}

double Venue::LastPrice(std::size_t market) const {
  const int decimals = markets_[market].priceDecimals;
  return std::max(RoundTo(walks_[market].Price(), decimals), std::pow(10.0, -decimals));
}

Ticker Venue::TickerOf(const std::string& key) const {
  const std::size_t i = IndexOf(key);
  if (i >= markets_.size()) return {};
  const MarketTerms& terms = markets_[i];
  const RandomWalk& walk = walks_[i];
  const BookShape shape{LastPrice(i), terms.priceDecimals, terms.amountDecimals, UsualAmount(terms),
                        options_.seed};
  Ticker ticker;
  ticker.last = shape.price;
  ticker.bid = BestPrice(shape, Side::buy);
  ticker.ask = BestPrice(shape, Side::sell);
  ticker.open = RoundTo(walk.Open(), terms.priceDecimals);
  ticker.high = std::max(RoundTo(walk.High(), terms.priceDecimals), ticker.last);
  ticker.low = std::min(RoundTo(walk.Low(), terms.priceDecimals), ticker.last);
  // Busier when the price has moved far from its opening.
  const double moved = ticker.open > 0 ? std::abs(ticker.last / ticker.open - 1) : 0;
  ticker.volume = RoundTo(UsualAmount(terms) * 800 * (1 + 10 * moved), terms.amountDecimals);
  ticker.time = now_;
  return ticker;
}

std::vector<Level> Venue::Book(const std::string& key, Side side, std::size_t depth) const {
  const std::size_t i = IndexOf(key);
  if (i >= markets_.size()) return {};
  const MarketTerms& terms = markets_[i];
  const BookShape shape{LastPrice(i), terms.priceDecimals, terms.amountDecimals, UsualAmount(terms),
                        options_.seed};
  std::vector<Level> levels = MakeBookSide(shape, side, depth);
  if (levels.empty()) return levels;
  // The account's own open orders add to the level they fall in (the best one when they lie
  // beyond it, about to fill).
  const double spacing = LevelSpacing(shape);
  for (const auto& [id, order] : orders_) {
    if (order.market != key || order.side != side || order.status != Status::open) continue;
    const double distance =
        side == Side::buy ? levels.front().price - order.price : order.price - levels.front().price;
    const double index = std::max(0.0, std::round(distance / spacing));
    if (index >= static_cast<double>(levels.size())) continue;
    levels[static_cast<std::size_t>(index)].amount += order.Remaining();
  }
  for (auto& level : levels) level.amount = RoundTo(level.amount, terms.amountDecimals);
  return levels;
}

std::expected<Order, Refusal> Venue::Place(const std::string& key, Side side, double price,
                                           double amount) {
  const MarketTerms* terms = FindMarket(key);
  if (terms == nullptr) return std::unexpected(Refusal::unknownMarket);
  if (!std::isfinite(amount) || amount <= 0 || !OnGrid(amount, terms->amountDecimals)) {
    return std::unexpected(Refusal::badAmount);
  }
  if (amount < terms->minAmount) return std::unexpected(Refusal::belowMinimum);
  if (!std::isfinite(price) || price <= 0) return std::unexpected(Refusal::badPrice);

  Hold hold;
  hold.currency = side == Side::buy ? terms->quote : terms->base;
  hold.amount = side == Side::buy ? price * amount * (1 + options_.feeRate) : amount;
  Balance& balance = balances_[hold.currency];
  if (balance.available < hold.amount) return std::unexpected(Refusal::insufficientFunds);
  balance.available -= hold.amount;
  balance.held += hold.amount;

  Order order;
  order.id = nextOrderId_++;
  order.market = key;
  order.side = side;
  order.price = price;
  order.amount = amount;
  order.created = now_;
  orders_[order.id] = order;
  holds_[order.id] = hold;
  Emit({Event::Kind::received, order, std::nullopt, false});
  Emit({Event::Kind::open, order, std::nullopt, false});
  return order;
}

std::expected<Order, Refusal> Venue::Cancel(std::uint64_t id) {
  const auto it = orders_.find(id);
  if (it == orders_.end()) return std::unexpected(Refusal::unknownOrder);
  Order& order = it->second;
  if (order.status != Status::open) return std::unexpected(Refusal::notOpen);
  const Hold& hold = holds_.at(id);
  Balance& balance = balances_[hold.currency];
  balance.held = std::max(0.0, balance.held - hold.amount);
  balance.available += hold.amount;
  holds_.erase(id);
  order.status = Status::cancelled;
  order.done = now_;
  Emit({Event::Kind::done, order, std::nullopt, true});
  return order;
}

const Order* Venue::FindOrder(std::uint64_t id) const {
  const auto it = orders_.find(id);
  return it == orders_.end() ? nullptr : &it->second;
}

std::vector<Order> Venue::Orders() const {
  std::vector<Order> orders;
  orders.reserve(orders_.size());
  for (auto it = orders_.rbegin(); it != orders_.rend(); ++it) orders.push_back(it->second);
  return orders;
}

std::vector<Fill> Venue::Fills() const {
  return {fills_.rbegin(), fills_.rend()};
}

Balance Venue::BalanceOf(const std::string& currency) const {
  const auto it = balances_.find(currency);
  return it == balances_.end() ? Balance{} : it->second;
}

void Venue::Step(Time now) {
  if (now > now_) {
    const std::chrono::duration<double> elapsed = now - now_;
    for (auto& walk : walks_) walk.Advance(elapsed.count() * options_.speed);
    now_ = now;
  }
  for (std::size_t i = 0; i < markets_.size(); ++i) FillCrossed(i, now_);
}

void Venue::SetPrice(const std::string& key, double price, Time now) {
  const std::size_t i = IndexOf(key);
  if (i >= markets_.size() || !std::isfinite(price) || price <= 0) return;
  now_ = std::max(now_, now);
  walks_[i].Set(price);
  FillCrossed(i, now_);
}

void Venue::FillCrossed(std::size_t market, Time now) {
  const MarketTerms& terms = markets_[market];
  const double last = LastPrice(market);
  // Oldest first, as a matching engine would; collected first since filling emits events whose
  // listeners may place or cancel orders.
  std::vector<std::uint64_t> crossed;
  for (const auto& [id, order] : orders_) {
    if (order.market != terms.Key() || order.status != Status::open) continue;
    const bool crosses = order.side == Side::buy ? last <= order.price : last >= order.price;
    if (crosses) crossed.push_back(id);
  }
  for (const std::uint64_t id : crossed) {
    const auto it = orders_.find(id);
    if (it != orders_.end() && it->second.status == Status::open) FillPart(it->second, terms, now);
  }
}

void Venue::FillPart(Order& order, const MarketTerms& terms, Time now) {
  Hold& hold = holds_.at(order.id);
  const double remaining = order.Remaining();
  const int partsLeft = std::max(1, options_.fillParts - hold.parts);
  // Parts are whole multiples of the amount step; the last part takes what is left.
  double part = RoundTo(std::floor(order.amount / std::max(1, options_.fillParts) *
                                   std::pow(10.0, terms.amountDecimals)) *
                            std::pow(10.0, -terms.amountDecimals),
                        terms.amountDecimals);
  if (partsLeft == 1 || part <= 0 || part >= remaining - Dust(terms.amountDecimals)) {
    part = remaining;
  }
  const bool complete = part >= remaining - Dust(terms.amountDecimals);

  Fill fill;
  fill.id = nextFillId_++;
  fill.orderId = order.id;
  fill.market = order.market;
  fill.side = order.side;
  fill.price = order.price;
  fill.amount = part;
  fill.fee = order.price * part * options_.feeRate;
  fill.time = now;
  fills_.push_back(fill);

  Balance& held = balances_[hold.currency];
  const double used = order.side == Side::buy ? order.price * part + fill.fee : part;
  const double release = complete ? hold.amount : std::min(used, hold.amount);
  held.held = std::max(0.0, held.held - release);
  // A completed buy gives back what its hold kept beyond the cost (rounding only).
  if (complete) held.available += std::max(0.0, release - used);
  hold.amount -= release;
  hold.parts += 1;
  if (order.side == Side::buy) {
    balances_[terms.base].available += part;
  } else {
    balances_[terms.quote].available += order.price * part - fill.fee;
  }

  order.filled = complete ? order.amount : order.filled + part;
  order.fees += fill.fee;
  if (complete) {
    order.status = Status::filled;
    order.done = now;
    holds_.erase(order.id);
  }
  const Order after = order;
  Emit({Event::Kind::match, after, fill, false});
  if (complete) Emit({Event::Kind::done, after, std::nullopt, false});
}

void Venue::OnEvent(std::function<void(const Event&)> listener) {
  listeners_.push_back(std::move(listener));
}

void Venue::Emit(const Event& event) {
  // By index: a listener may add another.
  for (std::size_t i = 0; i < listeners_.size(); ++i) listeners_[i](event);
}

}  // namespace sim
