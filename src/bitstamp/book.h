// A market's order book as Bitstamp reports it: bids and asks as lists of [price, amount] pairs
// of decimal strings. Real books hold some 10^5 entries, so entries are read straight into
// numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/result.h"

namespace bitstamp {

// One [price, amount] pair. Text that does not read as a number gives 0.
class BookEntry {
 public:
  BookEntry() = default;
  BookEntry(double price, double size) : price_(price), size_(size) {}

  // The first element, read as a decimal number.
  double Price() const { return price_; }
  // The second element, read as a decimal number.
  double Size() const { return size_; }

 private:
  double price_ = 0;
  double size_ = 0;
};

struct OrderBook {
  std::vector<BookEntry> Bids;
  std::vector<BookEntry> Asks;
};

// The book from a reply body, or the decoder's message, ": " and the body. Entries with fewer
// than two elements are left out; elements beyond the second are ignored; an element that is not
// a string (or null) is a decode error, and so is a book without a non-null "bids" or "asks".
net::Result<OrderBook> DecodeOrderBook(std::string_view body);

enum class BookSide { Bids, Asks };

// One side of the book from a whole reply body, with the errors of CheckReply and
// DecodeOrderBook; the other side only has to be there and is not read. The body is read in one
// streaming pass (BookSideReader), as a reply is read while it arrives.
net::Result<std::vector<BookEntry>> DecodeBookSide(std::string_view body, BookSide side);

// The same by the full decoders, for the replies the streaming pass does not take.
net::Result<std::vector<BookEntry>> CheckedBookSide(std::string_view body, BookSide side);

}  // namespace bitstamp
