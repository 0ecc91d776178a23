// A pair's order book as CEX.IO reports it: bids and asks as lists of [price, amount] pairs of
// plain JSON numbers. Real books hold many thousand entries, so entries are read straight into
// numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/result.h"

namespace cexio {

// One [price, amount] pair.
class BookEntry {
 public:
  BookEntry() = default;
  BookEntry(double price, double size) : price_(price), size_(size) {}

  double Price() const { return price_; }
  double Size() const { return size_; }

 private:
  double price_ = 0;
  double size_ = 0;
};

struct OrderBook {
  std::int64_t Timestamp = 0;  // "timestamp", a JSON integer
  std::vector<BookEntry> Bids;
  std::vector<BookEntry> Asks;
  std::string Pair;      // "pair": "BTC:USD"
  std::int64_t Id = 0;   // "id", a JSON integer
  double SellTotal = 0;  // "sell_total", a decimal inside a string
  double BuyTotal = 0;   // "buy_total", a decimal inside a string
};

// The book from a reply body, or the decoder's message, ": " and the body. Entries with fewer
// than two elements are left out; elements beyond the second are ignored; an element that is not
// a number (or null) is a decode error, and so is a book without a non-null "bids" or "asks".
net::Result<OrderBook> DecodeOrderBook(std::string_view body);

enum class BookSide { Bids, Asks };

// One side of the book from a whole reply body, with the errors of CheckReply and DecodeOrderBook
// for everything but a plain book; of a plain book only the asked side is read (the other only
// has to be there). The body is read in one streaming pass (BookSideReader), as a reply is read
// while it arrives.
net::Result<std::vector<BookEntry>> DecodeBookSide(std::string_view body, BookSide side);

// The same by the full decoders, for the replies the streaming pass does not take.
net::Result<std::vector<BookEntry>> CheckedBookSide(std::string_view body, BookSide side);

}  // namespace cexio
