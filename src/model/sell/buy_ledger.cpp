#include "model/sell/buy_ledger.h"

#include <optional>
#include <utility>

namespace model {

namespace {

// The slice of a buy order that a market on the hold list sells: a small fixed amount of the two
// large currencies; none (all is sold) for the others.
std::optional<pricing::Decimal> FixedSlice(Currency base) {
  if (base == Currency::BTC) return pricing::Decimal(0.01);
  if (base == Currency::ETH) return pricing::Decimal(0.02);
  return std::nullopt;
}

BuyLedger::Shown Later(BuyLedger::Shown a, BuyLedger::Shown b) {
  return {std::max(a.at, b.at), std::max(a.looks, b.looks)};
}

}  // namespace

pricing::Decimal BuyLedger::Fill(const std::string& order, const std::string& market,
                                 double amount, Amount kind, Shown shown,
                                 const std::function<Currency()>& base) {
  const auto [entry, added] = orders_.try_emplace(order);
  Bought& bought = entry->second;
  bought.shown = added ? shown : Later(bought.shown, shown);
  // Amounts are added as the decimals the exchange wrote, so 0.1 and 0.2 sell 0.3.
  const pricing::Decimal filled(amount);
  if (kind == Amount::Part) {
    bought.filled += filled;
  } else if (bought.filled < filled) {
    bought.filled = filled;
  }
  pricing::Decimal owed = bought.filled;
  if (hold_.HasMarket(market)) {
    if (const auto slice = FixedSlice(base()); slice && *slice < owed) owed = *slice;
  }
  const pricing::Decimal share = owed - bought.sold;
  if (!share.IsPositive()) return {};
  bought.sold += share;
  return share;
}

void BuyLedger::Show(const std::string& order, Shown shown) {
  if (const auto found = orders_.find(order); found != orders_.end()) {
    found->second.shown = Later(found->second.shown, shown);
  }
}

void BuyLedger::Forget(Shown horizon, const std::set<std::string>& open) {
  // A loop may go on for months: it keeps only what its source can still show.
  std::erase_if(orders_, [&](const auto& entry) {
    const Shown& shown = entry.second.shown;
    return shown.at <= horizon.at && shown.looks <= horizon.looks && !open.contains(entry.first);
  });
}

}  // namespace model
