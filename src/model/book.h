// One side of a market's order book, aggregated into price levels.
#pragma once

#include <vector>

namespace model {

// 0 is the bids (the buy side), 1 the asks.
enum class BookSide : int { Bids = 0, Asks = 1 };

struct BookEntry {
  double Price = 0;
  double Size = 0;
  // Set by the ladder's reconcile where an open buy order already stands; never written.
  bool Skip = false;
};

class Book : public std::vector<BookEntry> {
 public:
  using std::vector<BookEntry>::vector;

  // Position of the first entry whose price equals `price` exactly; -1 when there is none.
  int IndexByPrice(double price) const;
  // That entry, to change its size or mark in place; null when there is none.
  BookEntry* EntryByPrice(double price);
};

}  // namespace model
