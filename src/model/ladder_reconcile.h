// The buy ladder's reconcile with the orders already open, the same on every exchange. Each open
// buy order of the ladder's market is judged once, in the order the exchange lists it: one that
// stands at a ladder price is kept, and one entry at that price is not placed again; another one
// no larger than the ladder's size (its original amount, where the exchange tells it) is
// cancelled; a larger one is left alone, as is every sell order. Then a buy
// of the ladder's size is placed at every entry that no order kept. The exchange supplies only
// its listing, its cancel and its place; the first failure ends the reconcile.
#pragma once

#include <utility>

#include "model/book.h"
#include "net/result.h"

namespace model {

// An open order as the reconcile sees it.
struct OpenOrder {
  bool buy = false;  // a buy order of the ladder's market
  double price = 0;
  double amount = 0;  // as placed, where the exchange tells it; otherwise what is left
};

class LadderReconcile {
 public:
  enum class Verdict { Keep, Cancel, Leave };

  // `book` is the ladder, whose kept entries get Skip set; it must outlive the reconcile.
  LadderReconcile(Book& book, double size) : book_(book), size_(size) {}

  // What becomes of one open order; a kept one marks its entry.
  Verdict Judge(const OpenOrder& order);

  // Judges every order of `listed` (a whole listing, or one page of it) as `view(order)` shows
  // it, and cancels with `cancel(order)` those it must; fails with the first failed cancel.
  template <class Listed, class View, class Cancel>
  net::Status Review(const Listed& listed, View view, Cancel cancel) {
    for (const auto& order : listed) {
      if (Judge(view(order)) != Verdict::Cancel) continue;
      if (auto cancelled = cancel(order); !cancelled) return cancelled;
    }
    return {};
  }

  // Places with `place(price)` (any result) a buy at every entry that no open order kept, in the
  // ladder's order; fails with the first failed placement.
  template <class Place>
  net::Status PlaceRest(Place place) const {
    for (const BookEntry& entry : book_) {
      if (entry.Skip) continue;
      if (auto placed = place(entry.Price); !placed) return net::Fail(std::move(placed.error()));
    }
    return {};
  }

 private:
  Book& book_;
  double size_;
};

}  // namespace model
