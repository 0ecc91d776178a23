// What the sell loops owe each buy order they answer: its market, what it has filled so far and
// what was sold for it. The hold rule lives here and nowhere else: a buy order on a market of the
// hold list is answered, in all, with the smaller of a fixed slice (0.01 when the market's base is
// BTC, 0.02 when it is ETH) and what it filled; every other buy order with all it filled. Each
// new fill is answered with what that leaves unsold.
//
// A buy order is kept for as long as its fill source may still show it, so that a fill reported
// again is never sold twice; the source says when it last showed each order, and how far back it
// can still show any (Forget).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "model/currency.h"
#include "model/market.h"
#include "pricing/decimal.h"

namespace model {

class BuyLedger {
 public:
  // When a fill source last showed a buy order, on the source's own scale: a time (its clock's,
  // counted from that clock's epoch) and how many looks at its fills it had made by then.
  struct Shown {
    std::chrono::nanoseconds at{};
    std::uint64_t looks = 0;
  };

  // How a fill counts towards its buy order.
  enum class Amount {
    Part,   // one more part of the order, reported once
    Total,  // all that the order has filled so far, perhaps reported again
  };

  explicit BuyLedger(Markets hold) : hold_(std::move(hold)) {}

  // Records that buy order `order` of `market` filled `amount` (as `kind` says), shown at
  // `shown`, and returns what is to be sold for it now: nothing when it is all sold already.
  // `base` gives the market's base currency; it is asked only for a market on the hold list.
  pricing::Decimal Fill(const std::string& order, const std::string& market, double amount,
                        Amount kind, Shown shown, const std::function<Currency()>& base);
  // Whether buy order `order` is known.
  bool Knows(const std::string& order) const { return orders_.contains(order); }
  // Notes that the fill source showed buy order `order` (if known) at `shown`.
  void Show(const std::string& order, Shown shown);
  // Forgets the buy orders that the source last showed at or before `horizon` (both its time and
  // its count of looks), except those in `open`, which may fill again.
  void Forget(Shown horizon, const std::set<std::string>& open);

  std::size_t Size() const { return orders_.size(); }

 private:
  struct Bought {
    pricing::Decimal filled;
    pricing::Decimal sold;
    Shown shown;
  };

  Markets hold_;
  std::map<std::string, Bought> orders_;
};

}  // namespace model
